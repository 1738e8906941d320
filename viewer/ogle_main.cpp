// ogle_main.cpp: the program's entry point: ogle [options] [file or pattern].
#include "viewer/ogle.h"

int main(int argc, char** argv) { return OgleMain(argc, argv); }
