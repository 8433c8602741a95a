// The start-up floor: a C++ hello-world built with the suite's flags.
#include <iostream>

int main() {
    std::cout << "Hello, world!\n";
    return 0;
}
