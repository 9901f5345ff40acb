#!/usr/bin/env node
// The merge of bench/merge_bench.sh done with the npm library resedit, for
// comparison: loads a binary, replaces every string of its string tables
// with its translation (the text followed by " (übersetzt)", as the bench
// translates the document), moves the tables from the source language to the
// target language and writes the result.
//
//   node bench/resedit_merge.js SOURCE TARGET MODULE_DIR [SOURCE_LANG [TARGET_LANG]]
//
// MODULE_DIR is the folder resedit was installed into (npm install --prefix);
// languages are LCIDs, 1033 and 1031 by default.
'use strict';

const fs = require('fs');

async function main() {
  const [source, target, moduleDir, sourceLang = '1033', targetLang = '1031'] = process.argv.slice(2);
  if (!source || !target || !moduleDir) {
    console.error('usage: node resedit_merge.js SOURCE TARGET MODULE_DIR [SOURCE_LANG [TARGET_LANG]]');
    process.exit(2);
  }
  const from = Number(sourceLang), to = Number(targetLang);
  const ResEdit = await require(require.resolve('resedit/cjs', { paths: [moduleDir] })).load();

  const exe = ResEdit.NtExecutable.from(fs.readFileSync(source));
  const res = ResEdit.NtExecutableResource.from(exe);
  const table = ResEdit.Resource.StringTable.fromEntries(from, res.entries);
  const strings = table.getAllStrings();
  for (const { id, text } of strings) table.setById(id, text + ' (\u00fcbersetzt)');
  // The tables leave the source language and stand under the target one.
  res.entries = res.entries.filter((e) => !(e.type === 6 && e.lang === from));
  table.lang = to;
  table.replaceStringEntriesForExecutable(res);
  res.outputResource(exe);
  fs.writeFileSync(target, Buffer.from(exe.generate()));
  if (strings.length === 0) {
    console.error(`resedit_merge: ${source}: no strings under language ${from}`);
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(`resedit_merge: ${e.stack || e}`);
  process.exit(1);
});
