/* What the checks must refuse, and what shows that a planted winmm.dll is loaded under this
 * wine: a program that imports winmm, as the installer once did, and the run-time library's
 * system(). Given an argument, it runs it through the command processor. */
#include <windows.h>

#include <mmsystem.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    mciSendStringW(L"close all", NULL, 0, NULL);
    if (argc > 1) return system(argv[1]);
    return 0;
}
