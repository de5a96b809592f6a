// The running service's interface, as a client the project did not write
// (gdbus) sees it, matches the interface description kept in the repository
// and the service's method table.
#include "servicerig.h"

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One member as "kind name(argname:type:direction, ...)".
QStringList membersOf(const QString& xml, const QString& interfaceName)
{
    QStringList members;
    QXmlStreamReader reader(xml);
    // Set only inside the interface named by the caller, so members of other interfaces in the
    // same XML, such as the standard D-Bus ones, are skipped.
    bool inside = false;
    QString current;
    QStringList args;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString tag = reader.name().toString();
        // The start and end tags of the interface are handled before the skip, so the closing tag
        // clears the flag.
        if (reader.isStartElement() && tag == QLatin1String("interface"))
            inside = reader.attributes().value(QLatin1String("name")) == interfaceName;
        else if (reader.isEndElement() && tag == QLatin1String("interface"))
            inside = false;
        if (!inside)
            continue;
        // A method or signal starts a new member: current holds "kind name" and the argument list
        // is emptied.
        if (reader.isStartElement() && (tag == QLatin1String("method") || tag == QLatin1String("signal"))) {
            current = tag + QLatin1Char(' ') + reader.attributes().value(QLatin1String("name")).toString();
            args.clear();
        } else if (reader.isStartElement() && tag == QLatin1String("arg")) {
            const QXmlStreamAttributes a = reader.attributes();
            QString direction = a.value(QLatin1String("direction")).toString();
            // An arg without a direction counts as out in a signal and in in a method, as D-Bus
            // introspection defines. Live and stored XML therefore compare equal whether or not
            // they spell the direction out.
            if (direction.isEmpty())
                direction = current.startsWith(QLatin1String("signal")) ? QStringLiteral("out") : QStringLiteral("in");
            // An unnamed arg gives an empty name, as in ":ay:out" in the table.
            args << a.value(QLatin1String("name")).toString() + QLatin1Char(':')
                    + a.value(QLatin1String("type")).toString() + QLatin1Char(':') + direction;
        } else if (reader.isEndElement() && (tag == QLatin1String("method") || tag == QLatin1String("signal"))) {
            // A member is emitted at its closing tag, so the list keeps the XML order, and the
            // ordered comparison against the table depends on it.
            members << current + QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')');
        }
    }
    // If the interface is absent, the result is empty and the comparisons in the test fail.
    return members;
}

// The method table of the service, in the order of its meta-object.
const QStringList kMethodTable = {
    QStringLiteral("signal result_ready(size:t:out, status:i:out)"),
    QStringLiteral("signal result_write(size:t:out, status:i:out)"),
    QStringLiteral("signal hotplus_signal(status:i:out, disk:s:out)"),
    QStringLiteral("signal work_done(status:i:out)"),
    QStringLiteral("method getIdentify(:ay:out, devname:s:in, protocoltype:i:in)"),
    QStringLiteral("method getFd(:ay:out, devname:s:in, protocoltype:i:in)"),
    QStringLiteral("method fsTrim(:i:out)"),
    QStringLiteral("method setPassword(:i:out, devname:s:in, pwd:s:in, protocltype:i:in)"),
    QStringLiteral("method securityErase(:i:out, devname:s:in, pwd:s:in, protocltype:i:in)"),
    QStringLiteral("method getSamrtd0(:ay:out, devname:s:in, protocltype:i:in)"),
    QStringLiteral("method getSamrtd1(:ay:out, devname:s:in, protocltype:i:in)"),
    QStringLiteral("method updateFW(:i:out, devname:s:in, fwpath:s:in, protocltype:i:in)"),
    QStringLiteral("method diskScan(:i:out, devname:s:in, isquick:b:in, cubenumbers:i:in)"),
    QStringLiteral("method diskScanStop(:i:out)"),
    QStringLiteral("method getDisklist(:as:out)"),
    QStringLiteral("method getDiskinout(:ay:out)"),
    QStringLiteral("method getSysdiskname(:s:out)"),
    QStringLiteral("method setHotplug(:i:out, active:i:in)"),
    QStringLiteral("method getSysteminfo(:ay:out, sysdevname:s:in)"),
    QStringLiteral("method getDiskinfo(:ay:out, devname:s:in)"),
};

} // namespace

class IntrospectionTest : public QObject
{
    Q_OBJECT

private slots:
    void runningServiceMatchesDescriptionAndTable()
    {
        ServiceRig rig;
        QVERIFY(rig.start());

        QProcess gdbus;
        gdbus.setProcessEnvironment(rig.clientEnvironment());
        // Introspects the root object on the system bus as XML; the rig's client environment
        // points gdbus at the bus where the service runs.
        gdbus.start(QStringLiteral("gdbus"),
                    {QStringLiteral("introspect"), QStringLiteral("--system"), QStringLiteral("--dest"),
                     QStringLiteral("com.velta.morvik.dbus"), QStringLiteral("--object-path"), QStringLiteral("/"),
                     QStringLiteral("--xml")});
        QVERIFY(gdbus.waitForFinished(30000));
        QCOMPARE(gdbus.exitCode(), 0);
        const QString live = QString::fromUtf8(gdbus.readAllStandardOutput());

        // The path of the stored description comes from a compile-time macro.
        QFile file(QStringLiteral(MORVIK_DBUS_XML_PATH));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString stored = QString::fromUtf8(file.readAll());

        const QString iface = QStringLiteral("com.velta.morvik.dbus");
        const QStringList liveMembers = membersOf(live, iface);
        // Live and stored members are both compared with the table, in order, so all three must
        // agree on names, argument names, types and order.
        QCOMPARE(liveMembers, kMethodTable);
        QCOMPARE(membersOf(stored, iface), kMethodTable);
    }
};

QTEST_GUILESS_MAIN(IntrospectionTest)
#include "tst_interface.moc"
