/*
 * Hands its arguments to a TokenLauncher and exits with the result of run().
 */
#include "TokenLauncher.h"

#include <cstdio>
#include <string>
#include <vector>

// skyloom-token-launcher PROGRAM [ARGUMENT…]
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    // Starting at argv + 1 drops the launcher's own name, so PROGRAM is element 0.
    skyloom::test::TokenLauncher launcher(std::vector<std::string>(argv + 1, argv + argc));
    return launcher.run();
}
