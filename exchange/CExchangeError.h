// A failed export or import: which file, where in it, and what is wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace exchange {

class CExchangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace exchange
