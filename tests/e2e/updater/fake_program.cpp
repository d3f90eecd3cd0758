// A stand-in for the program in update tests: it carries a file version like
// the real one, appends that version to the file named by
// VARNELO_FAKE_REPORT when started, and exits with FAKE_EXIT_CODE (a new
// program that cannot start).
#include <cstdio>
#include <cstdlib>

int main()
{
    if (const char* report = std::getenv("VARNELO_FAKE_REPORT")) {
        if (FILE* f = std::fopen(report, "a")) {
            std::fprintf(f, "%s\n", FAKE_VERSION);
            std::fclose(f);
        }
    }
    return FAKE_EXIT_CODE;
}
