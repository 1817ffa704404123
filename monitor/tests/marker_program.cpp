// A stand-in for the application the monitor starts: it writes its own
// command line to the file that QV_MONITOR_MARKER names, and ends.
#include <windows.h>

int main() {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QV_MONITOR_MARKER", path, sizeof path);
  if (n == 0 || n >= sizeof path) return 1;
  const char* line = GetCommandLineA();
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, line, lstrlenA(line), &written, nullptr);
  CloseHandle(file);
  return 0;
}
