// qvscan: a command-line TWAIN application. It opens the source manager,
// lists the sources, opens one and runs the commands of its command line
// against it in order (see command_line.h).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire.h"
#include "command_line.h"
#include "container_text.h"
#include "twain_session.h"

namespace qvscan {
namespace {

// How long enable waits for the source's transfer-ready message.
const DWORD kSourceMessageWaitMs = 60000;

// Any code but TWRC_SUCCESS is a failure here, TWRC_CHECKSTATUS included. The condition code has
// to be asked for before the next call to the source.
bool Report(TwainSession& session, const char* what, TW_UINT16 rc) {
  if (rc == TWRC_SUCCESS) return true;
  std::printf("%s: failed, return code %u, condition code %u\n", what, rc, session.Condition());
  return false;
}

// The source's strings need not be terminated within their fields.
void PrintIdentity(const TW_IDENTITY& id) {
  std::printf("%.34s | %.34s | %.34s | version %u.%u %.34s | protocol %u.%u | groups 0x%lx\n",
              id.ProductName, id.Manufacturer, id.ProductFamily, id.Version.MajorNum,
              id.Version.MinorNum, id.Version.Info, id.ProtocolMajor, id.ProtocolMinor,
              static_cast<unsigned long>(id.SupportedGroups));
}

// Prints the container the source handed over and frees it.
void PrintContainer(uint16_t capId, TW_CAPABILITY& cap) {
  if (!cap.hContainer) {
    std::printf("0x%04X: no container\n", capId);
    return;
  }
  const size_t size = GlobalSize(cap.hContainer);
  const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(cap.hContainer));
  // The source's ConType decides how the bytes are read and GlobalSize limits them. A failed lock
  // passes size 0, which gives a "malformed" text instead of a read.
  std::printf("0x%04X: %s\n", capId, DescribeContainer(cap.ConType, bytes, bytes ? size : 0).c_str());
  if (bytes) GlobalUnlock(cap.hContainer);
  GlobalFree(cap.hContainer);
  // Cleared so that a second call with the same cap cannot reach freed memory.
  cap.hContainer = nullptr;
}

bool GetCapability(TwainSession& session, TW_UINT16 msg, uint16_t capId, const char* what) {
  // TWON_DONTCARE16 leaves the kind of container to the source, which also allocates it. Only a
  // successful answer goes on to PrintContainer, which frees it.
  TW_CAPABILITY cap{capId, TWON_DONTCARE16, nullptr};
  if (!Report(session, what, session.ToSource(DG_CONTROL, DAT_CAPABILITY, msg, &cap))) return false;
  PrintContainer(capId, cap);
  return true;
}

bool SetCapability(TwainSession& session, const Command& c) {
  // The container was built when the command line was parsed; here it is only copied into a
  // movable block that the source can lock. The block is freed right after the call, whether the
  // value was accepted or not.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.container.size());
  if (!h) {
    std::printf("set: no memory\n");
    return false;
  }
  void* p = GlobalLock(h);
  std::memcpy(p, c.container.data(), c.container.size());
  GlobalUnlock(h);
  TW_CAPABILITY cap{c.cap, TWON_ONEVALUE, h};
  TW_UINT16 rc = session.ToSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  GlobalFree(h);
  if (!Report(session, "set", rc)) return false;
  std::printf("0x%04X: set\n", c.cap);
  return true;
}

bool ResetCapability(TwainSession& session, uint16_t capId) {
  TW_CAPABILITY cap{capId, TWON_DONTCARE16, nullptr};
  if (!Report(session, "reset", session.ToSource(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap))) {
    return false;
  }
  // A source may answer a reset with a container, which is then printed in place of the plain
  // line.
  if (cap.hContainer) {
    PrintContainer(capId, cap);
  } else {
    std::printf("0x%04X: reset\n", capId);
  }
  return true;
}

// Enables the source without its user interface and waits until it is
// ready to transfer; the transfers themselves come between the wait and
// the disable.
bool EnableWithoutUi(TwainSession& session) {
  TW_USERINTERFACE ui{FALSE, FALSE, nullptr};
  if (!Report(session, "enable", session.ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui))) {
    return false;
  }
  TW_UINT16 msg = session.WaitForSourceMessage(kSourceMessageWaitMs);
  // Only MSG_XFERREADY counts as success. The disable follows whatever the wait gave, and a failed
  // disable overrides a good wait.
  bool ok = msg == MSG_XFERREADY;
  std::printf("%s\n", msg == MSG_XFERREADY    ? "transfer ready"
                      : msg == MSG_CLOSEDSREQ ? "the source asks to be closed"
                                              : "no message from the source");
  if (!Report(session, "disable",
              session.ToSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui))) {
    return false;
  }
  return ok;
}

// Carries out one command; false makes main stop the whole run. The session keeps its source
// between calls, so the result of a command depends on those before it.
bool Run(TwainSession& session, const Options& options, const Command& c) {
  switch (c.kind) {
    case CommandKind::kList: {
      std::vector<TW_IDENTITY> sources = session.ListSources();
      // Finding no sources is an answer, not a failure.
      if (sources.empty()) std::printf("no sources\n");
      for (const TW_IDENTITY& id : sources) PrintIdentity(id);
      return true;
    }
    case CommandKind::kIdentity: {
      TW_IDENTITY id{};
      if (!Report(session, "identity", session.ToSource(DG_CONTROL, DAT_IDENTITY, MSG_GET, &id))) {
        return false;
      }
      PrintIdentity(id);
      return true;
    }
    case CommandKind::kGet:
      return GetCapability(session, MSG_GET, c.cap, "get");
    case CommandKind::kGetCurrent:
      return GetCapability(session, MSG_GETCURRENT, c.cap, "current");
    case CommandKind::kGetDefault:
      return GetCapability(session, MSG_GETDEFAULT, c.cap, "default");
    case CommandKind::kSet:
      return SetCapability(session, c);
    case CommandKind::kReset:
      return ResetCapability(session, c.cap);
    case CommandKind::kEnable:
      return EnableWithoutUi(session);
    case CommandKind::kClose:
      if (!Report(session, "close", session.CloseSource())) return false;
      std::printf("closed\n");
      return true;
    case CommandKind::kScan:
      // The scan options belong to the whole line, so two scans in one run use the same settings
      // and output name.
      return Acquire(session, options.scan);
    case CommandKind::kOpen:
      // Opens the source named on the line again, for use after a close; main makes the first
      // opening.
      if (!Report(session, "open", session.OpenSource(options.sourceName))) return false;
      std::printf("opened %.34s\n", session.source().ProductName);
      return true;
  }
  return false;
}

}  // namespace
}  // namespace qvscan

int main(int argc, char** argv) {
  using namespace qvscan;
  // Unbuffered, so what was printed so far is visible even if a source hangs or ends the process.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  Options options;
  std::string error;
  // Exit codes: 2 for a command line that is refused, 1 for a failed start, open or command, 0
  // when all commands succeeded. Parsing comes first, so a bad line never reaches a source.
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "qvscan: %s\n", error.c_str());
    return 2;
  }
  TwainSession session;
  if (!session.Start(&error)) {
    std::fprintf(stderr, "qvscan: %s\n", error.c_str());
    return 1;
  }
  // A line that only lists the sources runs without opening one.
  if (NeedsSource(options)) {
    if (!Report(session, "open", session.OpenSource(options.sourceName))) return 1;
    std::printf("opened %.34s\n", session.source().ProductName);
  }
  // Commands run in order up to the first failure; what earlier ones did is not undone.
  for (const Command& c : options.commands) {
    if (!Run(session, options, c)) return 1;
  }
  return 0;
}
