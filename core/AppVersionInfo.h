/*
 * A plain value record for one update-check result: three flags, the build number and package size
 * as 64-bit integers, and four texts, each with its own getter and setter. A default-constructed
 * record means no update, not forced and not ignorable, with zero numbers and null texts.
 */
#pragma once
// The record of an application-update check reply.

#include <QString>

#include <cstdint>

class AppVersionInfo {
public:
    bool hasUpdate() const { return m_hasUpdate; }
    void setHasUpdate(bool v) { m_hasUpdate = v; }
    bool isForce() const { return m_isForce; }
    void setIsForce(bool v) { m_isForce = v; }
    bool isIgnorable() const { return m_isIgnorable; }
    void setIsIgnorable(bool v) { m_isIgnorable = v; }
    int64_t BuildVersion() const { return m_buildVersion; }
    void setBuildVersion(int64_t v) { m_buildVersion = v; }
    const QString& VersionName() const { return m_versionName; }
    void setVersionName(const QString& v) { m_versionName = v; }
    const QString& UpdateContent() const { return m_updateContent; }
    void setUpdateContent(const QString& v) { m_updateContent = v; }
    // Only ever a well-formed http or https link (null otherwise).
    const QString& UpdateURL() const { return m_updateURL; }
    // The setter stores whatever text it is given; the http/https rule above holds only because
    // the code filling the record checks links before calling it.
    void setUpdateURL(const QString& v) { m_updateURL = v; }
    const QString& IPAMD5() const { return m_ipaMD5; }
    void setIPAMD5(const QString& v) { m_ipaMD5 = v; }
    int64_t IPASize() const { return m_ipaSize; }
    void setIPASize(int64_t v) { m_ipaSize = v; }

private:
    // These defaults are what a caller sees for any field the reply did not set.
    bool m_hasUpdate = false;
    bool m_isForce = false;
    bool m_isIgnorable = false;
    int64_t m_buildVersion = 0;
    QString m_versionName;
    QString m_updateContent;
    QString m_updateURL;
    QString m_ipaMD5;
    int64_t m_ipaSize = 0;
};
