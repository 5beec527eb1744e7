// gl_checks.h -- GL errors made loud where asked for. With TESVARI_GL_CHECK=1 in the
// environment (the real-kit tests set it) the window asks for a debug context, and every GL
// error the driver reports is printed and ends the program, so that a test that causes one
// fails where it happens; GL_OUT_OF_MEMORY ends it as running out of memory does
// (out_of_memory.h). Without it the game never checks: players get no cost for it.
#pragma once

// TESVARI_GL_CHECK is set to 1.
bool GLChecksWanted();

// With the context current: has the driver report every GL error at once, when wanted.
void StartGLChecks();

// When checks are wanted, or in a debug build: prints any GL error pending at this point (and
// ends the program when checks are wanted).
void CheckGLError(const char* where);
