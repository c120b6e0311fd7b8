// Linked with --pre-js. The runtime runs main from its start-up hook instead of through callMain
// (-sINVOKE_RUN=0), which would end it with exit() and so throw an ExitStatus out of the page's
// start-up: the page lives on after main returns, and nothing is to exit. A hook the page itself
// gives runs first.
var vtPageOnRuntimeInitialized = Module['onRuntimeInitialized'];
Module['onRuntimeInitialized'] = function () {
  if (vtPageOnRuntimeInitialized) vtPageOnRuntimeInitialized();
  Module['_main']();
};
