// Label splitting: the placeholder automaton behind the placeholder tokens.
#include "labels/grammars/CPlaceholderAutomaton.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace markup {

namespace {

// States after the "%". D0 ("%" and digits only) and End are the states a
// placeholder may end in; Dead means no transition.
enum class State : std::uint8_t {
  Percent,
  Flags,
  Digits0,
  Digits,
  Width,
  Precision,
  Width2,
  Size,
  I64a,
  I64b,
  I64c,
  End,
  Dead
};

// Character classes of the automaton's columns.
enum class Column : std::uint8_t { Flag, Digit, Star, Dot, CapitalI, SizePrefix, Conversion, Other };

constexpr bool IsOneOf(char16_t c, std::u16string_view set) {
  return set.find(c) != std::u16string_view::npos;
}

constexpr Column ClassifyColumn(char16_t c) {
  if (IsOneOf(c, u" #+-")) return Column::Flag;
  if (c >= u'0' && c <= u'9') return Column::Digit;
  if (c == u'*') return Column::Star;
  if (c == u'.') return Column::Dot;
  if (c == u'I') return Column::CapitalI;
  if (IsOneOf(c, u"Lhl")) return Column::SizePrefix;
  if (IsOneOf(c, u"CEGSXcdefginopsux")) return Column::Conversion;
  return Column::Other;
}

// Every character of a column is ASCII: the column of each, looked up.
constexpr std::array<Column, 128> kAsciiColumns = [] {
  std::array<Column, 128> columns{};
  for (char16_t c = 0; c < 128; ++c) columns[c] = ClassifyColumn(c);
  return columns;
}();

Column ColumnOf(char16_t c) {
  return c < 128 ? kAsciiColumns[c] : Column::Other;
}

// The tail every state before the size prefix shares: "I", a size prefix or
// a conversion character.
State Tail(Column col) {
  switch (col) {
    case Column::CapitalI: return State::I64a;
    case Column::SizePrefix: return State::Size;
    case Column::Conversion: return State::End;
    default: return State::Dead;
  }
}

State Next(State state, char16_t c) {
  const Column col = ColumnOf(c);
  switch (state) {
    case State::Percent:
    case State::Flags:
      if (col == Column::Flag) return State::Flags;
      if (col == Column::Digit) return state == State::Percent ? State::Digits0 : State::Digits;
      if (col == Column::Star) return State::Width;
      if (col == Column::Dot) return State::Precision;
      return Tail(col);
    case State::Digits0:
    case State::Digits:
      if (col == Column::Digit) return state;
      if (col == Column::Star) return State::Width;
      if (col == Column::Dot) return State::Precision;
      return Tail(col);
    case State::Width:
      if (col == Column::Digit || col == Column::Dot) return State::Precision;
      if (col == Column::Star) return State::Width2;
      return Tail(col);
    case State::Precision:
      if (col == Column::Digit) return State::Precision;
      if (col == Column::Star) return State::Width2;
      return Tail(col);
    case State::Width2: return Tail(col);
    case State::Size:
      if (col == Column::CapitalI) return State::I64a;
      if (col == Column::Conversion) return State::End;
      return State::Dead;
    case State::I64a: return c == u'6' ? State::I64b : State::Dead;
    case State::I64b: return c == u'4' ? State::I64c : State::Dead;
    case State::I64c: return col == Column::Conversion ? State::End : State::Dead;
    case State::End:
    case State::Dead: return State::Dead;
  }
  return State::Dead;
}

bool IsAccepting(State state) {
  return state == State::Digits0 || state == State::End;
}

}  // namespace

std::size_t CPlaceholderAutomaton::Match(std::u16string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != u'%') return 0;
  std::size_t longest = 0;
  State state = State::Percent;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    state = Next(state, text[i]);
    if (state == State::Dead) break;
    if (IsAccepting(state)) longest = i + 1 - pos;
  }
  return longest;
}

}  // namespace markup
