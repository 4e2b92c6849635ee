#include "app/services/cd_audio_services.h"

#include "vesk/net/net_socket.h"

namespace varnelo {
namespace {

constexpr uint16_t HttpsPort = 443;
constexpr DWORD ConnectLimitMs = 30'000;

class SocketConnection final : public vesk::DiscLookupConnection {
public:
    vesk::NetSocket socket;

    vesk::TaskResult Send(std::string_view text, vesk::TaskContext& task, DWORD limitMs) override {
        return socket.SendText(text, task, limitMs);
    }
    vesk::TaskResult ReadLine(vesk::ByteString& line, vesk::TaskContext& task, DWORD limitMs) override {
        return socket.ReadLine(line, task, limitMs);
    }
};

class SocketNetwork final : public vesk::DiscLookupNetwork {
public:
    vesk::TaskResult Connect(std::wstring_view host, vesk::TaskContext& task,
                             std::unique_ptr<vesk::DiscLookupConnection>& connection) override {
        auto opened = std::make_unique<SocketConnection>();
        const vesk::TaskResult result = opened->socket.Connect(host, HttpsPort, task, ConnectLimitMs);
        if (result != vesk::TaskResult::Done) return result;
        if (!opened->socket.StartTls()) return vesk::TaskResult::Failed;
        connection = std::move(opened);
        return vesk::TaskResult::Done;
    }
};

}  // namespace

std::unique_ptr<vesk::DiscLookupNetwork> NewDiscLookupNetwork() {
    return std::make_unique<SocketNetwork>();
}

CdAudioServices::CdAudioServices()
    : network_(NewDiscLookupNetwork()),
      networkService_(*network_),
      simulated_(vesk::SimulatedCdDrivesFromEnvironment()) {
    if (simulated_) drivesService_ = std::make_unique<vesk::ScopedService<vesk::OpticalDrives>>(*simulated_);
}

CdAudioServices::~CdAudioServices() = default;

}  // namespace varnelo
