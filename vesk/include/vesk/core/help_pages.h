#pragma once

#include <string_view>

#include "vesk/core/service.h"

namespace vesk {

/// Shows help. The application supplies one through a ScopedService.
class HelpPages {
public:
    virtual ~HelpPages() = default;

    /// When there is no help to show, tells the user so and answers false.
    virtual bool OpenTopic(std::wstring_view topic) = 0;
};

/// False when nothing was opened.
bool OpenHelpTopic(std::wstring_view topic);
/// In the browser; false when the maker has no web host.
bool OpenKnowledgeBaseArticle(int number);

}  // namespace vesk
