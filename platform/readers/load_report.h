// load_report.h -- one line on stderr for each data file that fails to load.
#pragma once

#include <string>

// Passes handle through. When it is -1 (the file did not load), prints
// "tesvari: cannot load PATH: WHY" once, with why worked out from the file itself.
// kind names what the file should have been ("PNG image", "MQO model", "WAV sound").
int ReportFailedLoad(int handle, const std::string& path, const char* kind);
