#pragma once

#include <functional>
#include <memory>

#include "app/services/optional_services.h"
#include "vesk/net/cloud_storage.h"

// The main window's commands that store the active score with a cloud service and fetch one from it.

namespace varnelo {

class CloudTransfers final : public CloudStorage {
public:
    /// Shows a sign-in page; by default the user's own browser does.
    using Browser = std::function<bool(std::wstring_view url)>;

    explicit CloudTransfers(Browser browser = {});

    /// Saves the score first when it is not a score file as it stands.
    void Upload(MainScoreWindow& window, ScoreTab& tab, CloudProvider provider) override;
    /// Opens the score that was fetched.
    void Download(MainScoreWindow& window, CloudProvider provider) override;

    /// A client of the service for one command, signed in as far as the settings hold a sign-in.
    std::unique_ptr<CloudStorageProvider> MakeProvider(MainScoreWindow& window, CloudProvider provider) const;

private:
    Browser browser_;
};

}  // namespace varnelo
