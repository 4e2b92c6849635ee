// A program with nothing to do, which the build signs in several ways for the signature checks. It ends with the
// number that is its last argument, so that it can stand in for a tool that fails.
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    return argc > 1 ? static_cast<int>(std::wcstol(argv[argc - 1], nullptr, 10)) : 0;
}
