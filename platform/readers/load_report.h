// load_report.h -- one line on stderr for each data file that fails to load, or that loads only
// in part.
#pragma once

#include <string>

// Passes handle through. When it is -1 (the file did not load), prints
// "tesvari: cannot load PATH: WHY" once, with why worked out from the file itself, unless a
// reader has already said what is wrong with that file (NoteReported).
// kind names what the file should have been ("PNG image", "MQO model", "WAV sound").
int ReportFailedLoad(int handle, const std::string& path, const char* kind);

// A reader said in its own line what is wrong with the file at path: the load's failure adds
// no second line for it.
void NoteReported(const std::string& path);

// A file that loaded only in part: "tesvari: PATH: WHAT" (what is left of it is used).
void ReportPartLoad(const std::string& path, const std::string& what);

// A texture that a model names and that did not load: file is where it was looked for.
void ReportFailedTexture(const std::string& modelPath, const std::string& file);
