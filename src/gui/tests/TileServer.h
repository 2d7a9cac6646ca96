// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <string>
#include <vector>

// A tiny HTTP tile server on 127.0.0.1 for the map tests: it answers every GET with a plain
// 256 × 256 PNG tile, or with an error status, or never, and remembers what it was asked.
namespace Halvo::Testing {

class TileServer : public QObject {
 public:
  enum class Answer { kTile, kNotFound, kServerError, kNever };

  struct Request {
    QByteArray path;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
  };

  explicit TileServer(Answer answer = Answer::kTile) : answer_(answer), tile_(PlainTile()) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
  }

  // The tile address for the settings file.
  QString UrlTemplate() const {
    return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server_.serverPort());
  }
  const std::vector<Request>& Requests() const { return requests_; }
  int Connections() const { return connections_; }

  // A tile as servers send it: a 256 × 256 PNG, one colour of water.
  static QByteArray PlainTile() {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xaa, 0xd3, 0xdf));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }

 private:
  void Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      ++connections_;
      socket->setParent(this);
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    }
  }

  void Read(QTcpSocket* socket) {
    QByteArray& pending = pending_[socket];
    pending += socket->readAll();
    for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
      const QList<QByteArray> lines = pending.left(end).split('\n');
      pending.remove(0, end + 4);
      Request request;
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.path = first.value(1);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
          request.headers[lines[i].left(colon).trimmed().toLower()] =
              lines[i].mid(colon + 1).trimmed();
        }
      }
      requests_.push_back(std::move(request));
      Respond(socket);
    }
  }

  void Respond(QTcpSocket* socket) {
    switch (answer_) {
      case Answer::kTile:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                      QByteArray::number(tile_.size()) + "\r\n\r\n" + tile_);
        break;
      case Answer::kNotFound:
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        break;
      case Answer::kServerError:
        socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        break;
      case Answer::kNever:
        break;  // takes the request and keeps the connection open, silent
    }
  }

  Answer answer_;
  QByteArray tile_;
  QTcpServer server_;
  std::vector<Request> requests_;
  std::map<QTcpSocket*, QByteArray> pending_;
  int connections_ = 0;
};

}  // namespace Halvo::Testing
