// Run before the node kit (zelvane-kit.js): two places where emscripten's file layer on node
// differs from the system the native kit runs on.
/* global Module, NODEFS, FS */
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  // emscripten drops O_NONBLOCK on its way to node, so opening a named pipe would wait for a
  // writer forever; kept, the show's reader sees the pipe and refuses it as the native kit does.
  const fs = require('fs');
  const flagsForNode = NODEFS.flagsForNode;
  const nonBlocking = 0o4000;  // musl's O_NONBLOCK
  NODEFS.flagsForNode = (flags) =>
    flagsForNode(flags) | (flags & nonBlocking && fs.constants.O_NONBLOCK ? fs.constants.O_NONBLOCK : 0);
});
Module.onRuntimeInitialized = () => {
  // Node puts /dev/null, opened read-write, in place of a closed standard output before any
  // script runs (a shell's `>/dev/null` is write-only). Closed again here, writing to it fails
  // as it does for the native kit.
  const fs = require('fs');
  try {
    const info = fs.fstatSync(1);
    const flags = /^flags:\s*([0-7]+)/m.exec(fs.readFileSync('/proc/self/fdinfo/1', 'latin1'));
    const devNull = fs.statSync('/dev/null');
    if (info.isCharacterDevice() && info.rdev === devNull.rdev && flags &&
        (parseInt(flags[1], 8) & 3) === 2) {
      FS.closeStream(1);
    }
  } catch (e) { /* no /proc: left as it is */ }
};
