// A TWAIN source manager in one file: it lists the data sources (*.DS)
// found under the Windows folder's TWAIN_32 tree, loads the one an
// application opens, passes the application's triplets to its DS_Entry, and
// hands a source's MSG_XFERREADY and MSG_CLOSEDSREQ to the application with
// its next MSG_PROCESSEVENT (posting a null message so that a waiting loop
// wakes up). One application per process; everything on its thread.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "twain_protocol.h"

namespace {

// Sits between one application and the data source DLLs it opens, with all state in one global
// Manager. DSM_Entry sorts each call: a source's notification is stored in its OpenSource, a call
// without a destination goes to ManagerTriplet, and the rest go to the entry point of the open
// source whose Id matches. The manager must be opened first and can be closed only after its
// sources. Failures leave a condition code that the application fetches with DAT_STATUS.
struct OpenSource {
  TW_IDENTITY identity;
  HMODULE module;
  DSENTRYPROC entry;
  TW_UINT16 pendingMessage;  // MSG_NULL when none
};

struct Manager {
  bool open = false;
  TW_IDENTITY app{};
  HWND window = nullptr;
  TW_UINT16 conditionCode = TWCC_SUCCESS;
  // Application and sources draw from the same counter: the application of a first session gets 1
  // and its first source 2. It is not reset on closing, so Ids are not reused between sessions.
  TW_UINT32 nextId = 1;
  std::vector<TW_IDENTITY> listed;  // from the last MSG_GETFIRST
  // Runs parallel to listed: the same index gives a source's identity and its path, so the two
  // must grow and be cleared together.
  std::vector<std::string> listedPaths;
  size_t nextListed = 0;
  std::vector<OpenSource> sources;
};

Manager g_manager;

TW_UINT16 Fail(TW_UINT16 condition) {
  g_manager.conditionCode = condition;
  return TWRC_FAILURE;
}

HMODULE LoadSource(const std::string& path, DSENTRYPROC* entry) {
  // The source's own imports resolve from its folder.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return nullptr;
  *entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(module, "DS_Entry")));
  // A DLL without DS_Entry is no data source; it is unloaded here because the caller gets no
  // handle to free.
  if (!*entry) {
    FreeLibrary(module);
    return nullptr;
  }
  return module;
}

// Walks the tree depth first and appends full paths. The suffix test ignores case and needs a name
// before it: "a.DS" is taken, a file named just ".ds" is not. A missing folder adds nothing.
void FindSources(const std::string& folder, std::vector<std::string>* paths) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      FindSources(path, paths);
    } else if (name.size() > 3 && lstrcmpiA(name.c_str() + name.size() - 3, ".ds") == 0) {
      paths->push_back(path);
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

// Loads every source once to ask its identity; a source that does not load
// or does not answer is not listed.
void ListSources() {
  g_manager.listed.clear();
  g_manager.listedPaths.clear();
  g_manager.nextListed = 0;
  char windows[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a path; the list then stays empty.
  if (n == 0 || n >= MAX_PATH) return;
  std::vector<std::string> paths;
  FindSources(std::string(windows) + "\\TWAIN_32", &paths);
  for (const std::string& path : paths) {
    DSENTRYPROC entry = nullptr;
    HMODULE module = LoadSource(path, &entry);
    if (!module) continue;
    TW_IDENTITY identity{};
    if (entry(&g_manager.app, DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity) == TWRC_SUCCESS) {
      // An Id is given only on opening, so a listed identity carries 0, which no open source has.
      identity.Id = 0;
      g_manager.listed.push_back(identity);
      g_manager.listedPaths.push_back(path);
    }
    FreeLibrary(module);
  }
}

OpenSource* FindOpen(TW_UINT32 id) {
  for (OpenSource& s : g_manager.sources) {
    if (s.identity.Id == id) return &s;
  }
  return nullptr;
}

bool SameName(const TW_STR32 a, const TW_STR32 b) {
  // The size is taken from the type because the parameters are pointers here. The bound also ends
  // the comparison for a name that fills its array without a NUL.
  return strncmp(a, b, sizeof(TW_STR32)) == 0;
}

TW_UINT16 OpenDataSource(TW_IDENTITY* origin, TW_IDENTITY* wanted) {
  if (!wanted) return Fail(TWCC_BADVALUE);
  // Lets an application open a source without listing first; an earlier listing is used as it
  // stands.
  if (g_manager.listed.empty()) ListSources();
  // An empty product name asks for the first source.
  size_t index = g_manager.listed.size();
  for (size_t i = 0; i < g_manager.listed.size(); ++i) {
    if (wanted->ProductName[0] == '\0' ||
        SameName(g_manager.listed[i].ProductName, wanted->ProductName)) {
      index = i;
      break;
    }
  }
  // The index still equals the list size when no name matched: with two sources listed, 2 means
  // none.
  if (index == g_manager.listed.size()) return Fail(TWCC_NODS);
  // Sources count as the same by product name, so two files with one name cannot be open together.
  for (const OpenSource& s : g_manager.sources) {
    if (SameName(s.identity.ProductName, g_manager.listed[index].ProductName)) {
      return Fail(TWCC_MAXCONNECTIONS);
    }
  }
  OpenSource source{};
  source.module = LoadSource(g_manager.listedPaths[index], &source.entry);
  if (!source.module) return Fail(TWCC_NODS);
  source.identity = g_manager.listed[index];
  source.identity.Id = g_manager.nextId++;
  TW_UINT16 rc = source.entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source.identity);
  if (rc != TWRC_SUCCESS) {
    // Keep the source's reason for the application's DAT_STATUS.
    TW_STATUS status{TWCC_OPERATIONERROR, 0};
    // Must come before FreeLibrary, which may unmap the code that entry points to. If the source
    // does not answer, the preset TWCC_OPERATIONERROR stands.
    source.entry(origin, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    FreeLibrary(source.module);
    return Fail(status.ConditionCode);
  }
  source.pendingMessage = MSG_NULL;
  // From here on FindOpen can see the source, so its notifications and the application's triplets
  // reach it.
  g_manager.sources.push_back(source);
  *wanted = source.identity;
  return TWRC_SUCCESS;
}

TW_UINT16 CloseDataSource(TW_IDENTITY* origin, TW_IDENTITY* which) {
  if (!which) return Fail(TWCC_BADVALUE);
  OpenSource* source = FindOpen(which->Id);
  if (!source) return Fail(TWCC_NODS);
  TW_UINT16 rc = source->entry(origin, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr);
  // A source that refuses to close stays loaded and listed as open; its own code goes back without
  // touching the manager's condition.
  if (rc != TWRC_SUCCESS) return rc;
  FreeLibrary(source->module);
  // The pointer's distance from the start of the vector gives the position to erase. Erasing
  // shifts the later sources, so pointers from FindOpen must not be kept across this.
  g_manager.sources.erase(g_manager.sources.begin() + (source - g_manager.sources.data()));
  return TWRC_SUCCESS;
}

TW_UINT16 NextListed(TW_IDENTITY* out) {
  if (!out) return Fail(TWCC_BADVALUE);
  if (g_manager.nextListed >= g_manager.listed.size()) return TWRC_ENDOFLIST;
  *out = g_manager.listed[g_manager.nextListed++];
  return TWRC_SUCCESS;
}

// Triplets addressed to the manager itself.
TW_UINT16 ManagerTriplet(TW_IDENTITY* origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
    if (g_manager.open) return Fail(TWCC_SEQERROR);
    g_manager.open = true;
    origin->Id = g_manager.nextId++;
    g_manager.app = *origin;
    // The data is a pointer to the window handle, not the handle itself; without one, wake-ups go
    // to the thread.
    g_manager.window = data ? *static_cast<HWND*>(data) : nullptr;
    // The thread needs a message queue for the null messages posted to it.
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    g_manager.conditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (!g_manager.open) return Fail(TWCC_SEQERROR);
  if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
    // Keeps the rule that sources are open only while the manager is.
    if (!g_manager.sources.empty()) return Fail(TWCC_SEQERROR);
    g_manager.open = false;
    g_manager.listed.clear();
    g_manager.listedPaths.clear();
    return TWRC_SUCCESS;
  }
  if (dat == DAT_STATUS && msg == MSG_GET) {
    if (!data) return Fail(TWCC_BADVALUE);
    TW_STATUS* status = static_cast<TW_STATUS*>(data);
    status->ConditionCode = g_manager.conditionCode;
    status->Reserved = 0;
    // Reading the condition clears it, so a second DAT_STATUS answers success.
    g_manager.conditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (dat == DAT_IDENTITY) {
    TW_IDENTITY* identity = static_cast<TW_IDENTITY*>(data);
    switch (msg) {
      case MSG_GETFIRST:
        ListSources();
        return NextListed(identity);
      case MSG_GETNEXT:
        return NextListed(identity);
      case MSG_GETDEFAULT:
        // The default is simply the first source found. This also restarts the listing, so a
        // following MSG_GETNEXT gives the second.
        ListSources();
        return NextListed(identity);
      case MSG_OPENDS:
        return OpenDataSource(origin, identity);
      case MSG_CLOSEDS:
        return CloseDataSource(origin, identity);
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

// A source tells the application something (DAT_NULL).
TW_UINT16 SourceNotification(OpenSource* source, TW_UINT16 msg) {
  if (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ) return Fail(TWCC_BADPROTOCOL);
  // There is one slot per source: a later notification replaces one not yet delivered.
  source->pendingMessage = msg;
  if (g_manager.window) {
    PostMessageA(g_manager.window, WM_NULL, 0, 0);
  } else {
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  }
  return TWRC_SUCCESS;
}

}  // namespace

extern "C" TW_UINT16 TW_CALLINGSTYLE DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest,
                                               TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                               TW_MEMREF data) {
  if (!origin) return Fail(TWCC_BADVALUE);
  // Here the origin is the source, known by the Id it got on opening, so this test must come
  // before the others, which take the origin for the application.
  if (dg == DG_CONTROL && dat == DAT_NULL) {
    OpenSource* source = FindOpen(origin->Id);
    if (!source) return Fail(TWCC_BADDEST);
    return SourceNotification(source, msg);
  }
  if (!dest) {
    if (dg != DG_CONTROL) return Fail(TWCC_BADPROTOCOL);
    return ManagerTriplet(origin, dat, msg, data);
  }
  if (!g_manager.open) return Fail(TWCC_SEQERROR);
  OpenSource* source = FindOpen(dest->Id);
  if (!source) return Fail(TWCC_BADDEST);
  TW_UINT16 rc = source->entry(origin, dg, dat, msg, data);
  // Checked after the source has seen the event, so a notification it raises while handling that
  // event goes out with the same call. TWRC_NOTDSEVENT becomes TWRC_DSEVENT, as the application
  // must look at TWMessage; other results leave the message pending.
  if (msg == MSG_PROCESSEVENT && data && source->pendingMessage != MSG_NULL &&
      (rc == TWRC_DSEVENT || rc == TWRC_NOTDSEVENT)) {
    static_cast<TW_EVENT*>(data)->TWMessage = source->pendingMessage;
    source->pendingMessage = MSG_NULL;
    return TWRC_DSEVENT;
  }
  return rc;
}
