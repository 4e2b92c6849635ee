#include "vesk/audio/device_notification.h"

#include <dbt.h>

#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr GUID AudioDeviceClass = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

}  // namespace

AudioDeviceNotification::AudioDeviceNotification(std::function<void(Change)> handler)
    : handler_(std::move(handler)),
      window_(L"AudioDeviceNotification", L"", HiddenWindow::Kind::MessageOnly,
              [this](UINT message, WPARAM event, LPARAM data) -> std::optional<LRESULT> {
                  if (message != WM_DEVICECHANGE) return std::nullopt;
                  OnDeviceChange(event, data);
                  return TRUE;
              }) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{sizeof filter, DBT_DEVTYP_DEVICEINTERFACE, 0, AudioDeviceClass};
    registration_.reset(RegisterDeviceNotificationW(Handle(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
}

void AudioDeviceNotification::OnDeviceChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    if (!device || device->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return;
    if (event == DBT_DEVICEREMOVECOMPLETE) return handler_(Change::Removed);
    const SettingsKey key = SettingsKey::User(L"NewAddedDevice");
    key.WriteString(L"DeviceName", device->dbcc_name);
    handler_(Change::Arrived);
    key.DeleteTree();
}

}  // namespace vesk
