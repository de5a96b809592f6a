#include "inquery.h"

#include "neterrors.h"
#include "netmessages.h"
#include "tcpsendrecvdata.h"
#include "upgradeproductfw.h"

#include <QDebug>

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
    if (rc != NET_SUCCESS) {
        qInfo() << "update server inquiry failed:" << rc;
        emit plugin->singalinquery(rc, QString());
        return;
    }
    // Every status but an offer says that there is nothing newer; as 19 it
    // cannot be taken for a failure of the conversation.
    const int status = responseStatus(*response);
    if (status != kStatusAvailable && status != kStatusNoNewer)
        qInfo() << "update server inquiry status:" << status;
    emit plugin->singalinquery(status == kStatusAvailable ? 0 : kStatusNoNewer,
                               QString::fromStdString(responseVersion(*response)));
}
