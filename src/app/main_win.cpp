// main_win.cpp: the entry point of velmora.exe. The program reads no command line.
#include <windows.h>

#include "app/app_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { velmora::main_entry(); }
