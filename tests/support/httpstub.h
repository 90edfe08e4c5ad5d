#ifndef GKCONVERT_TESTS_SUPPORT_HTTPSTUB_H
#define GKCONVERT_TESTS_SUPPORT_HTTPSTUB_H

// A real HTTP server on 127.0.0.1 that answers every request with a scripted reply, or
// misbehaves on purpose. It lives on the test's own thread, so it answers while the
// code under test waits in its local event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "testplatform.h"

#include <functional>
#include <memory>

class HttpStub : public QObject
{
public:
    enum class Behaviour {
        Reply,       // sends the reply bytes and closes
        Silent,      // accepts, reads, never answers
        ResetHalfway, // sends half the reply bytes, then resets the connection
    };

    explicit HttpStub(quint16 port = 0)
    {
        server.listen(QHostAddress::LocalHost, port);
        connect(&server, &QTcpServer::newConnection, this, &HttpStub::accept);
    }

    bool isListening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void setJson(const QByteArray &body, const QByteArray &status = "200 OK")
    {
        setRaw("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    void setRaw(const QByteArray &bytes)
    {
        behaviour = Behaviour::Reply;
        reply = bytes;
    }
    void setBehaviour(Behaviour b) { behaviour = b; }

    // Request lines received so far ("GET /path HTTP/1.1"), and the whole heads.
    QList<QByteArray> requestLines;
    QList<QByteArray> requestHeads;
    // Called as each request has been received, before it is answered.
    std::function<void()> received;

private:
    void accept()
    {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requestLines.append(buffer->left(buffer->indexOf("\r\n")));
                requestHeads.append(buffer->left(buffer->indexOf("\r\n\r\n")));
                socket->disconnect(this);
                if (received)
                    received();
                answer(socket);
            });
        }
    }

    void answer(QTcpSocket *socket)
    {
        switch (behaviour) {
        case Behaviour::Reply:
            socket->write(reply);
            socket->disconnectFromHost();
            break;
        case Behaviour::Silent:
            break;
        case Behaviour::ResetHalfway: {
            socket->write(reply.left(reply.size() / 2));
            socket->flush();
            socket->waitForBytesWritten(1000);
            testplatform::resetOnClose(socket->socketDescriptor());
            socket->abort();
            break;
        }
        }
    }

    QTcpServer server;
    Behaviour behaviour = Behaviour::Reply;
    QByteArray reply;
};

#endif
