#include "vesk/install/code_signature.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>

#include "vesk/install/maker_servers.h"

namespace vesk {
namespace {

using UniqueStore = UniqueHandle<HCERTSTORE, [](HCERTSTORE store) { CertCloseStore(store, 0); }>;
using UniqueMessage = UniqueHandle<HCRYPTMSG, CryptMsgClose>;
using UniqueCertificate = UniqueHandle<PCCERT_CONTEXT, CertFreeCertificateContext>;
using UniqueChain = UniqueHandle<PCCERT_CHAIN_CONTEXT, CertFreeCertificateChain>;

// The file's own digest and signature, as the system checks them. Under Wine this also answers success for a signer
// whose root is not trusted, so the chain is checked apart.
bool SystemTrustsFile(HANDLE file, const WideString& path) {
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return status == ERROR_SUCCESS;
}

// The certificate that signed the message, after the message's signature was checked against it.
UniqueCertificate FindVerifiedSigner(HCRYPTMSG message, HCERTSTORE store) {
    DWORD size = 0;
    if (!CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<uint8_t> buffer(size);
    if (!CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, buffer.data(), &size)) {
        return {};
    }
    UniqueCertificate signer(CertGetSubjectCertificateFromStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                                                reinterpret_cast<PCERT_INFO>(buffer.data())));
    if (!signer || !CryptMsgControl(message, 0, CMSG_CTRL_VERIFY_SIGNATURE, signer.get()->pCertInfo)) {
        return {};
    }
    return signer;
}

// A chain from the signer to a root that this machine trusts, with nothing wrong on the way.
bool HasTrustedChain(PCCERT_CONTEXT signer, HCERTSTORE store) {
    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof(parameters);
    PCCERT_CHAIN_CONTEXT found = nullptr;
    if (!CertGetCertificateChain(nullptr, signer, nullptr, store, &parameters, 0, nullptr, &found)) {
        return false;
    }
    const UniqueChain chain(found);
    if (chain.get()->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR) {
        return false;
    }
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof(status);
    return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain.get(), &policy, &status) &&
           status.dwError == 0;
}

WideString SubjectAttribute(PCCERT_CONTEXT certificate, const char* oid) {
    wchar_t name[512] = {};
    CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(oid), name, std::size(name));
    return name;
}

bool CarriesName(PCCERT_CONTEXT signer, std::span<const WideString> names) {
    const WideString common = SubjectAttribute(signer, szOID_COMMON_NAME);
    const WideString organisation = SubjectAttribute(signer, szOID_ORGANIZATION_NAME);
    return std::ranges::any_of(
        names, [&](const WideString& name) { return !name.empty() && (name == common || name == organisation); });
}

}  // namespace

std::optional<VerifiedFile> VerifyCodeSignature(const WideString& path, std::span<const WideString> signerNames) {
    if (std::ranges::none_of(signerNames, [](const WideString& name) { return !name.empty(); })) {
        return std::nullopt;
    }
    // Others may read it, and the loader may run it, but nobody may change it while it is held.
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return std::nullopt;
    }
    if (!SystemTrustsFile(file.get(), path)) {
        return std::nullopt;
    }
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &rawStore, &rawMessage,
                          nullptr)) {
        return std::nullopt;
    }
    const UniqueStore store(rawStore);
    const UniqueMessage message(rawMessage);
    const UniqueCertificate signer = FindVerifiedSigner(message.get(), store.get());
    if (!signer || !HasTrustedChain(signer.get(), store.get()) || !CarriesName(signer.get(), signerNames)) {
        return std::nullopt;
    }
    return VerifiedFile(path, std::move(file));
}

std::optional<VerifiedFile> VerifyComponentSignature(const WideString& path) {
    return VerifyCodeSignature(path, CurrentMakerServers().publisherNames);
}

}  // namespace vesk
