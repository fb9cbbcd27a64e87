#pragma once

#include "core/contract/QVPluginDelegate.h"

#include <QObject>
#include <QVariantMap>

#include <memory>

// The principal class of a site plug-in. A plug-in library exports one QObject that implements this
// interface (Q_PLUGIN_METADATA with IID QVPluginInterface_iid, Q_INTERFACES(QVPluginInterface)).
//
// Threads: the object is made and getSiteInformation called on the main thread, when the plug-ins are loaded at
// start and before any request. getDelegateForRequest is called on the thread that builds a request, the main
// thread or any pool worker, and may run on several at once: it must only make the delegate, touching no state
// of the object that is not guarded. The delegate then runs on a pool worker (see QVPluginDelegate.h).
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
