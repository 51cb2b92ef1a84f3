// kvexample FOLDER: writes the bundled example (the dry melody and the hall
// impulse) into FOLDER.
#include "tools/ExampleSignals.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s FOLDER\nWrites %s and %s into FOLDER.\n", argv[0], kExampleDryName,
                     kExampleImpulseName);
        return 2;
    }
    std::string message;
    if (!WriteExampleFiles(argv[1], &message)) {
        std::fprintf(stderr, "kvexample: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
