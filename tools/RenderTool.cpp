// kvrender: renders a WAVE file through the convolution engine alone, with
// no DirectShow: the same options and output as the Windows graph tool.
#include "tools/EngineRender.h"

int main(int argc, char** argv) { return RenderToolMain(argc, argv, "kvrender", false, RenderFileWithEngine); }
