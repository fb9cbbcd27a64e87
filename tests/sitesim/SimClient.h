#pragma once

#include "tools/sitesim/SiteSimulator.h"

#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <functional>
#include <memory>

class QTcpSocket;

namespace simtest {

// One finished (or given-up) QNetworkAccessManager transfer.
struct Fetched {
    bool finished = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

Fetched fetch(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method = "GET",
    const QByteArray& body = {}, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// What a raw socket got back for the bytes it wrote.
struct RawExchange {
    bool connected = false;
    bool closedByPeer = false;
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QByteArray data;
    QByteArray head() const; // status line and headers
    QByteArray body() const; // everything after the blank line
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    int status() const;
};

// Connects, lets `writer` send (by default: writes `request` at once), then reads until the server closes.
RawExchange exchange(quint16 port, const QByteArray& request, const std::function<void(QTcpSocket&)>& writer = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

QByteArray readFixture(const QString& relativePath);
QString mediaDir();

// A simulator on its own thread serving tests/fixtures/media under "/media/", and a client manager.
class SimFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QNetworkRequest request(const QString& pathAndQuery) const;
    Fetched get(const QString& pathAndQuery, const QList<QPair<QByteArray, QByteArray>>& headers = {});

    std::unique_ptr<qvsim::SiteSimulator> sim;
    std::unique_ptr<QNetworkAccessManager> nam;
};

} // namespace simtest
