// A client that keeps its sessions in objects of static storage, as a global
// smart pointer or a static driver object does: they are used and released
// after main returns, once the exit handlers have ended the main thread's
// thread-local storage and the statics made during main. Run by ctest under
// AddressSanitizer, the program must end with 0 and without a report.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "platform/bstr.h"
#include "platform/variant.h"
#include "visa_com.h"
#include "visacom/resource_manager.h"

namespace {

constexpr LONG kUnknownAttribute = 0x12345;

// Released after main, with the lock it took and gave back during main.
ComPtr<IVisaSession> g_locked_session;

// Fails an operation and closes its session in its destructor, after main.
struct CClosingClient {
  ComPtr<IVisaSession> session;
  ~CClosingClient() {
    if (!session) return;
    CVariant value;
    session->GetAttribute(kUnknownAttribute, &value);
    session->Close();
  }
};
CClosingClient g_closing_client;

// A listening socket on 127.0.0.1: connections complete in its backlog.
int ListenOnLoopback(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

HRESULT Open(const std::wstring& name, ComPtr<IVisaSession>* session) {
  ComPtr<IResourceManager> manager;
  RETURN_IF_FAILED(visacom::CResourceManager::CreateInstance(
      IidOf<IResourceManager>(), reinterpret_cast<void**>(manager.ReleaseAndGetAddressOf())));
  CBstr resource(name);
  return manager->Open(resource.Get(), VISA_NO_LOCK, 2000, nullptr, session->ReleaseAndGetAddressOf());
}

}  // namespace

int main() {
  int port = 0;
  if (ListenOnLoopback(&port) < 0) return 2;  // the socket stays open until the process ends
  const std::wstring name = L"TCPIP::127.0.0.1::" + std::to_wstring(port) + L"::SOCKET";
  if (FAILED(Open(name, &g_locked_session)) || FAILED(Open(name, &g_closing_client.session))) return 3;
  CBstr key;
  if (g_locked_session->LockRsrc(VISA_EXCLUSIVE_LOCK, 0, nullptr, &key) != S_OK) return 4;
  if (g_locked_session->UnlockRsrc() != S_OK) return 5;
  // A failure leaves its description and the error information with the thread.
  CVariant value;
  if (g_locked_session->GetAttribute(kUnknownAttribute, &value) != VISA_E_ATTRIBUTE_NOT_SUPPORTED) return 6;
  return 0;
}
