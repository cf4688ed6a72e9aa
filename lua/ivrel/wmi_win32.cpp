/*
 * Runs a WQL query against a WMI namespace and returns its first result, and reads a string
 * property from such a result. FirstWmiObject creates a locator, connects to the namespace, sets
 * the proxy blanket, executes the query and takes one object. A failure at any of these steps
 * becomes nullopt. Callers must already be in a COM apartment and call SetWmiProcessSecurity
 * before querying.
 */
#include "lua/ivrel/wmi_win32.h"

#include "common/win/text.h"

namespace zel_lua {
namespace {

const CLSID kWbemLocatorClass = {0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID kWbemLocatorInterface = {0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

// These flags make the query semi-synchronous: ExecQuery returns at once and the enumerator's Next
// waits for the results.
constexpr LONG kQueryFlags = WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY;

std::optional<ComPtr<IWbemServices>> ConnectTo(const std::wstring& wmiNamespace) {
  ComPtr<IWbemLocator> locator;
  if (FAILED(CoCreateInstance(kWbemLocatorClass, nullptr, CLSCTX_INPROC_SERVER, kWbemLocatorInterface,
                              reinterpret_cast<void**>(locator.Receive())))) {
    return std::nullopt;
  }
  // SysAllocString gives null when allocation fails, which is checked before ConnectServer.
  UniqueBstr path(SysAllocString(wmiNamespace.c_str()));
  ComPtr<IWbemServices> services;
  if (!path || FAILED(locator.Get()->ConnectServer(path.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                                   services.Receive()))) {
    return std::nullopt;
  }
  // The blanket is set on the services proxy itself; if it cannot be set, the connection is
  // dropped and nullopt returned.
  if (FAILED(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
    return std::nullopt;
  }
  return services;
}

}  // namespace

bool SetWmiProcessSecurity() {
  // Passing -1 as the service count lets COM choose the authentication services.
  return SUCCEEDED(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr));
}

std::optional<ComPtr<IWbemClassObject>> FirstWmiObject(const std::wstring& wmiNamespace, const wchar_t* query) {
  std::optional<ComPtr<IWbemServices>> services = ConnectTo(wmiNamespace);
  if (!services) return std::nullopt;
  UniqueBstr language(SysAllocString(L"WQL"));
  UniqueBstr text(SysAllocString(query));
  ComPtr<IEnumWbemClassObject> results;
  if (!language || !text ||
      FAILED(services->Get()->ExecQuery(language.Get(), text.Get(), kQueryFlags, nullptr, results.Receive()))) {
    return std::nullopt;
  }
  ComPtr<IWbemClassObject> first;
  ULONG returned = 0;
  // A semi-synchronous query reports its own errors here rather than from ExecQuery.
  if (FAILED(results.Get()->Next(WBEM_INFINITE, 1, first.Receive(), &returned))) return std::nullopt;
  // When Next finds no object, first stays empty, which callers read as no match rather than as
  // failure.
  return first;
}

std::string PropertyText(IWbemClassObject* object, const wchar_t* property) {
  UniqueVariant value;
  if (FAILED(object->Get(property, 0, value.Receive(), nullptr, nullptr))) return "";
  // Only a non-null BSTR yields text; VT_NULL and every other type give "".
  if ((*value).vt != VT_BSTR || (*value).bstrVal == nullptr) return "";
  // The length comes from SysStringLen, so embedded nulls are kept in the converted text.
  return zel::FromWide(std::wstring((*value).bstrVal, SysStringLen((*value).bstrVal)));
}

}  // namespace zel_lua
