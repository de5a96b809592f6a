#include "inquery.h"

#include "neterrors.h"
#include "netmessages.h"
#include "tcpsendrecvdata.h"
#include "upgradeproductfw.h"

#include <memory>
#include <new>
#include <vector>

void Inquery(QObject* arg)
{
    auto* plugin = qobject_cast<UpgradeProductFw*>(arg);
    if (plugin == nullptr)
        return;
    const std::string device = plugin->deviceName();
    // Without a disk there is nothing to ask about.
    if (device.empty()) {
        emit plugin->singalinquery(NET_IDENTIFY_FAILED, QString());
        return;
    }
    plugin->readFwVersion(device);
    std::vector<char> name(device.begin(), device.end());
    name.push_back('\0');
    const std::unique_ptr<serverresponse_s> response(new (std::nothrow) serverresponse_s);
    if (!response) {
        emit plugin->singalinquery(NET_MALLOC_FAILED, QString());
        return;
    }
    const int rc = TcpSendRecvData().SendDealInquery(name.data(), *response);
    if (rc != NET_SUCCESS)
        emit plugin->singalinquery(rc, QString());
    else
        emit plugin->singalinquery(responseStatus(*response), QString::fromStdString(responseVersion(*response)));
}
