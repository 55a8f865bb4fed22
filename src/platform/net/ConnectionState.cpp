#include "ConnectionState.h"

#include <QNetworkInformation>

namespace {
class SystemConnectionState final : public ConnectionState {
 public:
  State state() const override {
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
      return Unknown;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
      return Unknown;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
      return Disconnected;
    case QNetworkInformation::Reachability::Unknown:
      return Unknown;
    default:
      return Connected;
    }
  }
};
ConnectionState *g_state = nullptr;
} // namespace

ConnectionState &ConnectionState::instance() {
  static SystemConnectionState system;
  return g_state ? *g_state : system;
}

void ConnectionState::setInstance(ConnectionState *s) { g_state = s; }
