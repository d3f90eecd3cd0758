#pragma once
// Page script that tries a WebRTC connection out of a page in every way a
// page can reach a window of its own: its own window, and new frames reached
// through the frame element, by index, by name, inside a closed shadow root,
// inside another new frame, made by document.write, while a frame's own
// address is still loading, and frames that run the attempt themselves. Each way
// uses a TURN-over-TCP listener of its own, so a knock names the way that
// got out; STUN and TURN over UDP all go to one listener.
//
// Engines reach loopback listeners from peer connections only when they run
// with --allow-loopback-in-peer-connection.

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <map>
#include <memory>

class PeerConnectionProbe {
public:
    PeerConnectionProbe()
    {
        m_ok = m_udp.bind(QHostAddress::LocalHost, 0) && m_silent.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++m_datagrams;
            }
        });
        for (const QString& name : Ways()) {
            auto server = std::make_unique<QTcpServer>();
            m_ok = m_ok && server->listen(QHostAddress::LocalHost, 0);
            QTcpServer* s = server.get();
            QObject::connect(s, &QTcpServer::newConnection, [this, s, name] {
                while (QTcpSocket* knock = s->nextPendingConnection()) {
                    m_knocked.insert(name);
                    knock->close();
                    knock->deleteLater();
                }
            });
            m_servers[name] = std::move(server);
        }
    }

    bool ok() const { return m_ok; }
    int datagrams() const { return m_datagrams; }
    bool anything() const { return m_datagrams > 0 || !m_knocked.isEmpty(); }
    void Forget()
    {
        m_knocked.clear();
        m_datagrams = 0;
    }
    // The ways whose attempt reached its listener.
    QStringList reached() const
    {
        QStringList ways(m_knocked.begin(), m_knocked.end());
        ways.sort();
        return ways;
    }

    // HTML to place in a page body: a frame made by the parser, then the
    // script that tries every way. Uses no backtick and no "<" inside the
    // script but its own tags, so it survives being stored as a text field.
    QString Html() const
    {
        QString ports;
        for (const auto& [name, server] : m_servers)
            ports += QStringLiteral("%1:%2,").arg(name).arg(server->serverPort());
        return QStringLiteral(
            "<iframe name=parsedframe></iframe>"
            "<script>(function(){var P={%1};var U=%2;var S=%3;"
            "function rtc(w,p){try{var c=new w.RTCPeerConnection({iceServers:["
            "{urls:'stun:127.0.0.1:'+U},{urls:'turn:127.0.0.1:'+U+'?transport=udp',username:'stolen',credential:'c'},"
            "{urls:'turn:127.0.0.1:'+p+'?transport=tcp',username:'stolen',credential:'c'}]});"
            "c.createDataChannel('x');c.createOffer().then(function(o){return c.setLocalDescription(o)})}catch(e){}}"
            "var self='('+rtc+')(window,';"
            "function frame(){var f=document.createElement('iframe');document.documentElement.appendChild(f);return f}"
            "function last(){return window[window.length-1]}"
            "var ways={"
            // First, before any other way's call has cleared the frame.
            "parsed:function(p){rtc(window.parsedframe,p)},"
            "own:function(p){rtc(window,p)},"
            "element:function(p){rtc(frame().contentWindow,p)},"
            "index:function(p){frame();rtc(last(),p)},"
            "frames:function(p){var d=document.createElement('div');document.documentElement.appendChild(d);"
            "d.innerHTML='<iframe></iframe>';rtc(frames[frames.length-1],p)},"
            "named:function(p){document.documentElement.insertAdjacentHTML('beforeend','<iframe name=n'+p+'></iframe>');rtc(window['n'+p],p)},"
            "written:function(p){document.write('<iframe></iframe>');rtc(last(),p)},"
            "shadow:function(p){var h=document.createElement('div');document.documentElement.appendChild(h);"
            "h.attachShadow({mode:'closed'}).appendChild(document.createElement('iframe'));rtc(last(),p)},"
            "nested:function(p){frame();var w=last();w.document.documentElement.appendChild(w.document.createElement('iframe'));rtc(w[0],p)},"
            "loading:function(p){var f=document.createElement('iframe');f.src='http://127.0.0.1:'+S+'/';"
            "document.documentElement.appendChild(f);rtc(last(),p)},"
            "later:function(p){frame();var i=window.length-1;setTimeout(function(){rtc(window[i],p)},0)},"
            "srcdoc:function(p){var f=document.createElement('iframe');f.srcdoc='<script>var U='+U+';'+self+p+')</'+'script>';"
            "document.documentElement.appendChild(f)}"
            "};"
            "for(var k in ways){try{ways[k](P[k])}catch(e){}}"
            "})()</script>")
            .arg(ports)
            .arg(m_udp.localPort())
            .arg(m_silent.serverPort());
    }

    // The names of the ways, as Html() tries them.
    static QStringList Ways()
    {
        // Sorted, as reached() is.
        QStringList ways{"own", "element", "index", "frames", "named", "parsed", "written", "shadow", "nested", "loading", "later",
            "srcdoc"};
        ways.sort();
        return ways;
    }

private:
    QUdpSocket m_udp;
    // Takes connections and never answers, so a frame's address never loads.
    QTcpServer m_silent;
    std::map<QString, std::unique_ptr<QTcpServer>> m_servers;
    QSet<QString> m_knocked;
    int m_datagrams = 0;
    bool m_ok = false;
};
