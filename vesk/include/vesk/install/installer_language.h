#pragma once

#include <optional>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Another language edition of the program, which the installation wizard offers to fetch in place of this Dutch one,
/// with the texts of the offer in that language.
struct LocalizedEdition {
    std::wstring_view code;
    std::wstring_view version;
    /// Full addresses; the fallback is empty when the build names no server for it.
    WideString installerUrl;
    WideString fallbackUrl;
    std::wstring_view question;
    /// With "%s" for the version.
    std::wstring_view downloadText;
    std::wstring_view progressTitle;
    std::wstring_view progressText;
};

/// The user's language as an ISO 639 code.
struct UserLanguage {
    WideString code;
};
/// `const ScopedUserLanguage german({L"de"});`
using ScopedUserLanguage = ScopedOverride<UserLanguage>;
/// "nl" when the system names none.
WideString GetUserLanguageCode();

/// The edition to offer a user of that language. Nothing for Dutch and for languages without an edition or texts,
/// and nothing when the build does not name the server that the edition's installer comes from.
std::optional<LocalizedEdition> FindLocalizedEdition(std::wstring_view languageCode);

}  // namespace vesk
