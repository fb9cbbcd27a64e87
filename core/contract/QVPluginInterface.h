#pragma once

#include "core/contract/QVPluginDelegate.h"

#include <QObject>
#include <QVariantMap>

#include <memory>

// The principal class of a site plug-in. A plug-in library exports one QObject that implements this
// interface (Q_PLUGIN_METADATA with IID QVPluginInterface_iid, Q_INTERFACES(QVPluginInterface)).
class QVPluginInterface {
public:
    virtual ~QVPluginInterface() = default;

    // "SiteCapability" {"SiteURL", "SiteName", "SiteType"}, "SearchCapability", "UserInputRequired",
    // "MediaInfoSupported".
    virtual QVariantMap getSiteInformation() = 0;

    // A new delegate for the request type, owned by the caller; nullptr when the plug-in serves no such type.
    virtual std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) = 0;
};

#define QVPluginInterface_iid "org.quorvel.QVPluginInterface/1.0"
Q_DECLARE_INTERFACE(QVPluginInterface, QVPluginInterface_iid)
