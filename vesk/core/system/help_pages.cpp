#include "vesk/core/help_pages.h"

#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"

namespace vesk {

bool OpenHelpTopic(std::wstring_view topic) {
    HelpPages* pages = ScopedService<HelpPages>::Current();
    return pages && pages->OpenTopic(topic);
}

bool OpenKnowledgeBaseArticle(int number) {
    return !Hosts().web.empty() && OpenWithShell(Format(L"https://%s/kb/%d.html", Hosts().web, number));
}

}  // namespace vesk
