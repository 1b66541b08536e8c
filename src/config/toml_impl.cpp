// toml_impl.cpp: the one translation unit that compiles toml++ (every other file includes it with
// TOML_HEADER_ONLY=0 and gets only declarations, which saves seconds per file).
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
