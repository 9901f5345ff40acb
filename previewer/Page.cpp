/*
 * Wraps a finished body in a complete HTML document with its style and script inline, so the page
 * needs no other file. The C++ side only joins strings; sizes and positions that depend on fonts
 * are worked out by the script once the browser has loaded the page. The body's markup is
 * therefore a contract: its class names select the rules in kStyle, and its ids and data
 * attributes tell kScript what to place and measure. A change to a name on one side has to be made
 * on the other as well.
 */
#include "previewer/Page.h"

#include "previewer/HtmlText.h"

namespace previewer {

namespace {

// A raw string, so the backslash in "\25BE" reaches the browser as a CSS escape. The text must not
// contain the closing style tag, which would end the style element early. Controls are placed
// absolutely inside .client, and the script supplies their left, top, width and height. A first
// pop-up hangs below its .column (top: 100%), a nested one beside its parent .item (left: 100%);
// both rely on those parents being position: relative. Absolutely placed pop-ups take no room in
// the layout, which is why the script has to widen the columns and set the area's height.
constexpr const char* kStyle = R"css(
body { margin: 16px; background: #fff; color: #000; font: 13px sans-serif; }
h1 { font-size: 15px; margin: 0 0 12px; }
h2 { font-size: 13px; margin: 16px 0 4px; }
.window { display: inline-block; position: relative; border: 1px solid #6d6d6d; background: #f0f0f0;
          box-shadow: 0 2px 8px rgba(0,0,0,.25); }
.caption { height: 22px; line-height: 22px; padding: 0 6px; background: #fff; font: 12px sans-serif;
           border-bottom: 1px solid #d0d0d0; white-space: nowrap; overflow: hidden; }
.client { position: relative; overflow: hidden; }
.control { position: absolute; box-sizing: border-box; overflow: hidden; }
.control > .t { position: absolute; left: 0; right: 0; top: 0; bottom: 0; overflow: hidden; }
.push { border: 1px solid #adadad; background: #e1e1e1; }
.push.default { border: 2px solid #0078d7; }
.push > .t { display: flex; align-items: center; justify-content: center; white-space: pre; }
.check > .t, .radio > .t { left: 16px; display: flex; align-items: center; white-space: pre; }
.check::before, .radio::before { content: ""; position: absolute; left: 0; top: 50%; width: 11px; height: 11px;
  margin-top: -7px; border: 1px solid #333; background: #fff; }
.radio::before { border-radius: 50%; }
.group { overflow: visible; }
.group::before { content: ""; position: absolute; left: 0; right: 0; bottom: 0; top: 0.5lh; border: 1px solid #dcdcdc; }
.group > .t { left: 8px; right: auto; bottom: auto; max-width: calc(100% - 16px); padding: 0 2px;
  background: #f0f0f0; white-space: pre; }
.edit, .list { background: #fff; border: 1px solid #7a7a7a; }
.edit > .t { left: 2px; white-space: pre; }
.label > .t { white-space: pre-wrap; overflow-wrap: break-word; }
.label.nowrap > .t { white-space: pre; }
.label.center > .t { text-align: center; }
.label.right > .t { text-align: right; }
.list > .t > div, .combo .items > div { padding: 0 2px; white-space: pre; }
.combo { overflow: visible; }
.combo > .t { bottom: auto; height: calc(1lh + 4px); background: #fff; border: 1px solid #7a7a7a; box-sizing: border-box;
  padding: 1px 18px 1px 2px; white-space: pre; }
.combo > .t::after { content: "\25BE"; position: absolute; right: 4px; top: 1px; }
.combo .items { position: absolute; left: 0; right: 0; top: calc(1lh + 4px); bottom: 0; background: #fff;
  border: 1px solid #a0a0a0; border-top: none; overflow: hidden; color: #333; display: none; z-index: 2; }
.combo:hover .items { display: block; }
.combo > .t > div { padding: 0; }
.box { border: 1px dashed #8a8a8a; background: rgba(0,0,0,.04); }
.box > .t { font: 9px sans-serif; color: #666; padding: 1px; }
.icon { min-width: 32px; min-height: 32px; }
.disabled { color: #a0a0a0; }
.too-long { outline: 2px solid #e00000; outline-offset: -1px; z-index: 1; }
ul.too-long-list li { margin: 2px 0; }
.menu-area { position: relative; }
.menubar { display: flex; align-items: flex-start; background: #fff; border: 1px solid #d0d0d0;
  font: 12px "Segoe UI", Tahoma, "DejaVu Sans", sans-serif; width: max-content; min-width: 320px; }
.column { position: relative; }
.bar-item { padding: 3px 8px; white-space: pre; background: #cce8ff; }
.column.right { margin-left: auto; }
.popup { position: absolute; top: 100%; left: 0; background: #f2f2f2; border: 1px solid #a0a0a0; padding: 2px 0;
  width: max-content; box-shadow: 2px 2px 4px rgba(0,0,0,.2); }
.popup .popup { top: -3px; left: 100%; }
.item { position: relative; display: flex; align-items: center; padding: 2px 6px 2px 0; }
.item > .label, .item > .shortcut { white-space: pre; }
.item > .mark { width: 22px; text-align: center; }
.item > .label { flex: 1; }
.item > .shortcut { margin-left: 28px; text-align: right; }
.item > .arrow { width: 14px; text-align: right; }
.item.grey, .bar-item.grey { color: #8d8d8d; }
.item.default > .label { font-weight: bold; }
.separator { height: 1px; margin: 3px 2px 3px 22px; background: #c8c8c8; }
.message { padding: 8px; border: 1px solid #e0a000; background: #fff8e0; }
)css";

// Dialog sizes are set before texts are measured, since the room is read from the laid-out
// elements. Letters 364 px wide give baseX = floor((14 + 1) / 2) = 7, so 50 units become 50 * 7 /
// 4 = 87.5, rounded to 88 px; mulDiv rounds the absolute value, so -50 gives -88. Wrapped texts
// are compared by height, others by their widest line, with half a pixel of tolerance. A body with
// the id "client" must also hold "too-long" and "too-long-summary". Both parts are skipped for a
// plain message, but laidOut is still set, as the last step.
constexpr const char* kScript = R"js(
(function () {
  const mulDiv = (value, base, divisor) => {
    const r = Math.round(Math.abs(value) * base / divisor);
    return value < 0 ? -r : r;
  };
  const client = document.getElementById("client");
  if (client) {
    const style = getComputedStyle(client);
    const context = document.createElement("canvas").getContext("2d");
    context.font = style.fontStyle + " " + style.fontWeight + " " + style.fontSize + " " + style.fontFamily;
    // The dialog base units as the system takes them from the dialog's font:
    // the average width of the 52 letters, rounded, and the font's height.
    const letters = context.measureText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const cx = Math.round(letters.width);
    const baseX = Math.floor((Math.floor(cx / 26) + 1) / 2);
    const baseY = Math.round(letters.fontBoundingBoxAscent) + Math.round(letters.fontBoundingBoxDescent);
    document.body.dataset.baseX = baseX;
    document.body.dataset.baseY = baseY;
    client.style.lineHeight = baseY + "px";
    for (const element of document.querySelectorAll("[data-dlu]")) {
      const [x, y, w, h] = element.dataset.dlu.split(" ").map(Number);
      if (element !== client) {
        element.style.left = mulDiv(x, baseX, 4) + "px";
        element.style.top = mulDiv(y, baseY, 8) + "px";
      }
      element.style.width = mulDiv(w, baseX, 4) + "px";
      element.style.height = mulDiv(h, baseY, 8) + "px";
    }
    const list = document.getElementById("too-long");
    let count = 0;
    for (const element of document.querySelectorAll(".control[data-measure]")) {
      const text = element.querySelector(".t");
      let need, have;
      if (element.dataset.measure === "wrap") {
        need = text.scrollHeight;
        have = text.clientHeight;
      } else {
        need = Math.max(...element.dataset.text.split("\n").map((line) => context.measureText(line).width));
        have = element.clientWidth - Number(element.dataset.inset || 0);
      }
      if (need <= have + 0.5) continue;
      ++count;
      element.classList.add("too-long");
      const item = document.createElement("li");
      item.textContent = element.dataset.name + ": \u201c" + element.dataset.text + "\u201d needs " + Math.ceil(need) +
          " px, has " + Math.floor(have) + " px" + (element.dataset.measure === "wrap" ? " (height)" : "");
      list.appendChild(item);
    }
    document.getElementById("too-long-summary").textContent = count === 0
        ? "Every text fits its control." : count + (count === 1 ? " text needs" : " texts need") +
          " more room than its control has:";
  }
  const columns = document.querySelectorAll(".column");
  if (columns.length) {
    // Every pop-up is open; each column is widened to hold its pop-ups, so
    // that the pop-ups of neighbouring entries do not cover each other.
    const area = document.querySelector(".menu-area");
    let bottom = 0;
    for (const column of columns) {
      const own = column.getBoundingClientRect();
      let right = own.right;
      for (const element of column.querySelectorAll("*")) {
        const r = element.getBoundingClientRect();
        right = Math.max(right, r.right);
      }
      column.style.marginRight = Math.ceil(right - own.right) + 8 + "px";
    }
    for (const element of area.querySelectorAll("*")) bottom = Math.max(bottom, element.getBoundingClientRect().bottom);
    area.style.height = Math.ceil(bottom - area.getBoundingClientRect().top) + 8 + "px";
  }
  document.body.dataset.laidOut = "1";
})();
)js";

}  // namespace

// The title is plain text and is escaped here for both places it appears in. The body goes in as
// it stands, so the caller must already have escaped any text within it, as main does for an
// exception's message. The script follows the body because it runs as soon as it is parsed and
// looks its elements up at once; in the head it would find none of them. An empty title or body
// still gives a complete page.
std::string PageHtml(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + Escape(title) + "</title>\n<style>" +
         kStyle + "</style></head>\n<body>\n<h1>" + Escape(title) + "</h1>\n" + body + "<script>" + kScript +
         "</script>\n</body></html>\n";
}

}  // namespace previewer
