// Hands a message to the mail program's own message store: it goes into the default store's outbox and is submitted
// from there, with every text in UTF-16, which the simpler route cannot carry.

#include <mapiutil.h>
#include <mapix.h>

#include <array>
#include <optional>
#include <vector>

#include "vesk/core/com.h"
#include "vesk/core/path.h"
#include "vesk/core/unique_handle.h"
#include "vesk/net/mail_program.h"

#include "mapi_library.h"

namespace vesk {
namespace {

// Property tags of a message, its recipients and its attachments.
enum PropertyTag : ULONG {
    BodyTag = 0x1000001F,
    SubjectTag = 0x0037001F,
    ImportanceTag = 0x00170003,
    MessageFlagsTag = 0x0E070003,
    HasAttachmentTag = 0x0E1B000B,
    SendRichInfoTag = 0x3A40000B,
    EditorFormatTag = 0x59090003,
    MessageClassTag = 0x001A001F,
    InternetCodePageTag = 0x3FDE0003,
    SentMailEntryTag = 0x0E0A0102,
    StoreSentMailEntryTag = 0x35E40102,
    StoreOutboxEntryTag = 0x35E20102,
    DefaultStoreTag = 0x3400000B,
    EntryIdTag = 0x0FFF0102,
    DisplayNameTag = 0x3001001F,
    RecipientTypeTag = 0x0C150003,
    AddressTypeTag = 0x3002001F,
    EmailAddressTag = 0x3003001F,
    AttachMethodTag = 0x37050003,
    AttachFileNameTag = 0x3704001F,
    AttachLongFileNameTag = 0x3707001F,
    AttachDataTag = 0x37010102,
};

constexpr LONG NormalImportance = 1;
constexpr LONG ReadAndUnsent = 0x1 | 0x4;
constexpr LONG HasAttachmentFlag = 0x10;
constexpr LONG PlainTextEditor = 1;
constexpr LONG Utf8CodePage = 65001;
constexpr LONG AttachByValue = 1;
constexpr ULONG ToRecipient = 1;
constexpr size_t CopyBlockBytes = 2048;
constexpr DWORD FileRetryMs = 1000;
// The set of common properties, and the number of the one that decides whether the message is wrapped for a mail
// program of the same kind only.
constexpr GUID CommonProperties = {0x00062008, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr LONG UseTnefId = 0x8582;

/// The functions of the system's MAPI library that this route needs.
struct MapiFunctions {
    LPMAPIINITIALIZE initialize = nullptr;
    LPMAPIUNINITIALIZE uninitialize = nullptr;
    LPMAPIFREEBUFFER freeBuffer = nullptr;
    LPMAPIALLOCATEBUFFER allocateBuffer = nullptr;
    void(WINAPI* freeRows)(LPSRowSet) = nullptr;
    LPMAPILOGONEX logOn = nullptr;

    static std::optional<MapiFunctions> Find() {
        const DynamicLibrary& library = MapiLibrary();
        MapiFunctions functions;
        functions.initialize = library.Find<MAPIINITIALIZE>("MAPIInitialize");
        functions.uninitialize = library.Find<MAPIUNINITIALIZE>("MAPIUninitialize");
        functions.freeBuffer = library.Find<MAPIFREEBUFFER>("MAPIFreeBuffer");
        functions.allocateBuffer = library.Find<MAPIALLOCATEBUFFER>("MAPIAllocateBuffer");
        functions.freeRows = library.Find<void WINAPI(LPSRowSet)>("FreeProws@4");
        if (!functions.freeRows) functions.freeRows = library.Find<void WINAPI(LPSRowSet)>("FreeProws");
        functions.logOn = library.Find<MAPILOGONEX>("MAPILogonEx");
        if (!functions.initialize || !functions.uninitialize || !functions.freeBuffer || !functions.allocateBuffer ||
            !functions.freeRows || !functions.logOn) {
            return std::nullopt;
        }
        return functions;
    }
};

/// Memory that MAPI allocated for its caller, given back through MAPIFreeBuffer.
class MapiBuffer {
public:
    explicit MapiBuffer(const MapiFunctions& mapi) : mapi_(mapi) {}
    MapiBuffer(const MapiBuffer&) = delete;
    MapiBuffer& operator=(const MapiBuffer&) = delete;
    ~MapiBuffer() { reset(); }

    void reset() {
        if (memory_) mapi_.freeBuffer(std::exchange(memory_, nullptr));
    }
    template <class Pointer>
    Pointer* As() const {
        return static_cast<Pointer*>(memory_);
    }
    /// Fills it through an out argument of the pointer's type.
    template <class Pointer>
    Pointer** Put() {
        reset();
        return reinterpret_cast<Pointer**>(&memory_);
    }

private:
    const MapiFunctions& mapi_;
    void* memory_ = nullptr;
};

/// A session from logon to logoff, between MAPIInitialize and MAPIUninitialize.
class MapiSession {
public:
    explicit MapiSession(const MapiFunctions& mapi) : mapi_(mapi) {
        initialized_ = SUCCEEDED(mapi_.initialize(nullptr));
        if (initialized_) {
            mapi_.logOn(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_USE_DEFAULT, session_.put());
        }
    }
    MapiSession(const MapiSession&) = delete;
    MapiSession& operator=(const MapiSession&) = delete;
    ~MapiSession() {
        if (session_) session_->Logoff(0, 0, 0);
        session_.reset();
        if (initialized_) mapi_.uninitialize();
    }

    IMAPISession* get() const { return session_.get(); }

private:
    const MapiFunctions& mapi_;
    bool initialized_ = false;
    ComPtr<IMAPISession> session_;
};

/// The recipients of a comma-separated list. An item may stand in double quotes, in which a doubled quote is one
/// quote; blanks around the items are dropped.
StringList RecipientItems(std::wstring_view list) {
    StringList items;
    for (size_t i = 0; i < list.size();) {
        while (i < list.size() && (list[i] == L' ' || list[i] == L'\t')) ++i;
        WideString item;
        if (i < list.size() && list[i] == L'"') {
            for (++i; i < list.size(); ++i) {
                if (list[i] == L'"' && i + 1 < list.size() && list[i + 1] == L'"') {
                    item += L'"';
                    ++i;
                } else if (list[i] == L'"') {
                    ++i;
                    break;
                } else {
                    item += list[i];
                }
            }
            while (i < list.size() && list[i] != L',') ++i;
        } else {
            while (i < list.size() && list[i] != L',') item += list[i++];
        }
        ++i;  // The comma.
        const std::wstring_view trimmed = Trim(std::wstring_view(item));
        if (!trimmed.empty()) items.emplace_back(trimmed);
    }
    return items;
}

SPropValue Long(ULONG tag, LONG value) {
    SPropValue property{};
    property.ulPropTag = tag;
    property.Value.l = value;
    return property;
}

SPropValue Boolean(ULONG tag, bool value) {
    SPropValue property{};
    property.ulPropTag = tag;
    property.Value.b = value ? 1 : 0;
    return property;
}

SPropValue Text(ULONG tag, const WideString& value) {
    SPropValue property{};
    property.ulPropTag = tag;
    property.Value.lpszW = const_cast<wchar_t*>(value.c_str());
    return property;
}

SPropValue Binary(ULONG tag, const SBinary& value) {
    SPropValue property{};
    property.ulPropTag = tag;
    property.Value.bin = value;
    return property;
}

/// The default message store, open for writing.
ComPtr<IMsgStore> OpenDefaultStore(const MapiFunctions& mapi, IMAPISession& session) {
    ComPtr<IMAPITable> stores;
    if (FAILED(session.GetMsgStoresTable(0, stores.put()))) return {};
    SizedSPropTagArray(2, columns) = {2, {DefaultStoreTag, EntryIdTag}};
    SPropValue isDefault = Boolean(DefaultStoreTag, true);
    SRestriction restriction{};
    restriction.rt = RES_PROPERTY;
    restriction.res.resProperty.relop = RELOP_EQ;
    restriction.res.resProperty.ulPropTag = DefaultStoreTag;
    restriction.res.resProperty.lpProp = &isDefault;
    LPSRowSet rows = nullptr;
    if (FAILED(stores->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0)) ||
        FAILED(stores->Restrict(&restriction, 0)) || FAILED(stores->QueryRows(1, 0, &rows)) || !rows) {
        return {};
    }
    ComPtr<IMsgStore> store;
    if (rows->cRows > 0 && rows->aRow[0].cValues > 1 && rows->aRow[0].lpProps[1].ulPropTag == EntryIdTag) {
        const SBinary& entry = rows->aRow[0].lpProps[1].Value.bin;
        session.OpenMsgStore(0, entry.cb, reinterpret_cast<LPENTRYID>(entry.lpb), nullptr, MDB_WRITE, store.put());
    }
    mapi.freeRows(rows);
    return store;
}

/// A binary property of an object, copied; nothing when it has none.
std::optional<std::vector<BYTE>> ReadBinary(const MapiFunctions& mapi, IMAPIProp& object, ULONG tag) {
    SizedSPropTagArray(1, wanted) = {1, {tag}};
    ULONG count = 0;
    MapiBuffer values(mapi);
    if (FAILED(object.GetProps(reinterpret_cast<LPSPropTagArray>(&wanted), 0, &count, values.Put<SPropValue>())) ||
        count == 0 || values.As<SPropValue>()[0].ulPropTag != tag) {
        return std::nullopt;
    }
    const SBinary& binary = values.As<SPropValue>()[0].Value.bin;
    return std::vector<BYTE>(binary.lpb, binary.lpb + binary.cb);
}

SBinary AsBinary(std::vector<BYTE>& bytes) {
    return {static_cast<ULONG>(bytes.size()), bytes.data()};
}

/// One recipient, resolved by the address book without a dialog.
bool AddRecipient(const MapiFunctions& mapi, IAddrBook& book, IMessage& message, const WideString& address) {
    static const WideString Smtp = L"SMTP";
    ULONG entrySize = 0;
    MapiBuffer entry(mapi);
    if (FAILED(book.CreateOneOff(reinterpret_cast<LPTSTR>(const_cast<wchar_t*>(address.c_str())),
                                 reinterpret_cast<LPTSTR>(const_cast<wchar_t*>(Smtp.c_str())),
                                 reinterpret_cast<LPTSTR>(const_cast<wchar_t*>(address.c_str())), MAPI_UNICODE,
                                 &entrySize, entry.Put<ENTRYID>()))) {
        return false;
    }
    MapiBuffer list(mapi);
    if (FAILED(mapi.allocateBuffer(CbNewADRLIST(1), reinterpret_cast<void**>(list.Put<ADRLIST>())))) return false;
    ADRLIST& recipients = *list.As<ADRLIST>();
    recipients.cEntries = 1;
    recipients.aEntries[0] = {};
    constexpr ULONG PropertyCount = 5;
    // Freed through the list: the address book may replace it when it resolves the entry.
    SPropValue* properties = nullptr;
    if (FAILED(mapi.allocateBuffer(PropertyCount * sizeof(SPropValue), reinterpret_cast<void**>(&properties)))) {
        return false;
    }
    recipients.aEntries[0].cValues = PropertyCount;
    recipients.aEntries[0].rgPropVals = properties;
    properties[0] = Text(DisplayNameTag, address);
    properties[1] = Long(RecipientTypeTag, ToRecipient);
    properties[2] = Text(AddressTypeTag, Smtp);
    properties[3] = Text(EmailAddressTag, address);
    properties[4] = Binary(EntryIdTag, {entrySize, entry.As<BYTE>()});
    const bool added = SUCCEEDED(book.ResolveName(0, MAPI_UNICODE, nullptr, &recipients)) &&
                       SUCCEEDED(message.ModifyRecipients(MODRECIP_ADD, &recipients));
    for (ULONG i = 0; i < recipients.cEntries; ++i) mapi.freeBuffer(recipients.aEntries[i].rgPropVals);
    return added;
}

/// The short (8.3) name of a file, or its name when the system has none.
WideString ShortFileName(const WideString& path) {
    std::array<wchar_t, MAX_PATH> shortPath{};
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length == 0 || length >= shortPath.size()) return GetFileNamePart(path);
    return GetFileNamePart(std::wstring_view(shortPath.data(), length));
}

UniqueKernelHandle OpenForCopy(const WideString& path) {
    UniqueKernelHandle file;
    for (const DWORD began = GetTickCount();;) {
        file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - began > FileRetryMs) return file;
        Sleep(50);
    }
}

/// The file as an attachment by value, its bytes copied into the attachment's data stream.
bool AddAttachment(IMessage& message, const WideString& path) {
    const UniqueKernelHandle file = OpenForCopy(path);
    if (!file) return false;
    ULONG number = 0;
    ComPtr<IAttach> attachment;
    if (FAILED(message.CreateAttach(nullptr, 0, &number, attachment.put()))) return false;
    const WideString shortName = ShortFileName(path);
    const WideString longName = GetFileNamePart(path);
    std::array properties = {Long(AttachMethodTag, AttachByValue), Text(AttachFileNameTag, shortName),
                             Text(AttachLongFileNameTag, longName)};
    ComPtr<IStream> stream;
    if (FAILED(attachment->SetProps(static_cast<ULONG>(properties.size()), properties.data(), nullptr)) ||
        FAILED(attachment->OpenProperty(AttachDataTag, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY,
                                        reinterpret_cast<LPUNKNOWN*>(stream.put())))) {
        return false;
    }
    std::array<BYTE, CopyBlockBytes> block{};
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return false;
        if (read == 0) break;
        ULONG written = 0;
        if (FAILED(stream->Write(block.data(), read, &written)) || written != read) return false;
    }
    return SUCCEEDED(stream->Commit(STGC_DEFAULT)) && SUCCEEDED(attachment->SaveChanges(FORCE_SAVE));
}

/// Asks the message never to be wrapped in a form that only a mail program of the same kind reads.
bool TurnOffTnef(const MapiFunctions& mapi, IMessage& message) {
    GUID set = CommonProperties;
    MAPINAMEID name{};
    name.lpguid = &set;
    name.ulKind = MNID_ID;
    name.Kind.lID = UseTnefId;
    LPMAPINAMEID names[] = {&name};
    MapiBuffer tags(mapi);
    if (FAILED(message.GetIDsFromNames(1, names, MAPI_CREATE, tags.Put<SPropTagArray>())) ||
        tags.As<SPropTagArray>()->cValues < 1) {
        return false;
    }
    SPropValue useTnef = Boolean(PROP_TAG(PT_BOOLEAN, PROP_ID(tags.As<SPropTagArray>()->aulPropTag[0])), false);
    return SUCCEEDED(message.SetProps(1, &useTnef, nullptr));
}

bool FillMessage(const MapiFunctions& mapi, IMsgStore& store, IAddrBook& book, IMessage& message,
                 const MailProgramMessage& mail) {
    const StringList recipients = RecipientItems(mail.to);
    if (recipients.empty()) return false;
    for (const WideString& address : recipients) {
        if (!AddRecipient(mapi, book, message, address)) return false;
    }
    const bool attached = !mail.attachments.empty();
    const WideString messageClass = L"IPM.Note";
    std::vector<SPropValue> properties = {
        Text(BodyTag, mail.body),
        Text(SubjectTag, mail.subject),
        Long(ImportanceTag, NormalImportance),
        Long(MessageFlagsTag, ReadAndUnsent | (attached ? HasAttachmentFlag : 0)),
        Boolean(HasAttachmentTag, attached),
        Boolean(SendRichInfoTag, false),
        Long(EditorFormatTag, PlainTextEditor),
        Text(MessageClassTag, messageClass),
        Long(InternetCodePageTag, Utf8CodePage),
    };
    std::optional<std::vector<BYTE>> sentMail = ReadBinary(mapi, store, StoreSentMailEntryTag);
    if (sentMail) properties.push_back(Binary(SentMailEntryTag, AsBinary(*sentMail)));
    if (FAILED(message.SetProps(static_cast<ULONG>(properties.size()), properties.data(), nullptr)) ||
        !TurnOffTnef(mapi, message)) {
        return false;
    }
    for (const WideString& path : mail.attachments) {
        if (!AddAttachment(message, path)) return false;
    }
    return true;
}

}  // namespace

bool SendExtendedMapi(const MailProgramMessage& mail) {
    const ComScope com;
    const std::optional<MapiFunctions> mapi = MapiFunctions::Find();
    if (!mapi) return false;
    const MapiSession session(*mapi);
    if (!session.get()) return false;
    const ComPtr<IMsgStore> store = OpenDefaultStore(*mapi, *session.get());
    if (!store) return false;
    std::optional<std::vector<BYTE>> outboxEntry = ReadBinary(*mapi, *store, StoreOutboxEntryTag);
    if (!outboxEntry) return false;
    ULONG type = 0;
    ComPtr<IMAPIFolder> outbox;
    ComPtr<IAddrBook> book;
    ComPtr<IMessage> message;
    return SUCCEEDED(store->OpenEntry(static_cast<ULONG>(outboxEntry->size()),
                                      reinterpret_cast<LPENTRYID>(outboxEntry->data()), nullptr, MAPI_MODIFY, &type,
                                      reinterpret_cast<LPUNKNOWN*>(outbox.put()))) &&
           outbox && SUCCEEDED(outbox->CreateMessage(nullptr, 0, message.put())) && message &&
           SUCCEEDED(session.get()->OpenAddressBook(0, nullptr, AB_NO_DIALOG, book.put())) && book &&
           FillMessage(*mapi, *store, *book, *message, mail) && SUCCEEDED(message->SubmitMessage(FORCE_SUBMIT));
}

}  // namespace vesk
