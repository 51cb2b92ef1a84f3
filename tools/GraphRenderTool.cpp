// kvgraphrender: renders a WAVE file through Halvora in the system's filter
// graph manager.
#include "tools/GraphRender.h"

int main(int argc, char** argv) {
    return RenderToolMain(argc, argv, "kvgraphrender", true, RenderFileThroughGraph);
}
