#pragma once
// Controls that take their text from the localisation table by their identifier, each time they
// are placed in a parent and when they are first polished (after a form has set its own texts).
// In an interface file: <property name="identifier" stdset="0"><string notr="true">KEY</string></property>.
// An empty identifier keeps the form's text; a key missing from the table shows the key.

#include <QLineEdit>
#include <QPushButton>

class ZQLocalizibleButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
public:
    explicit ZQLocalizibleButton(QWidget *parent = nullptr);
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    void localize();

protected:
    bool event(QEvent *event) override;

private:
    QString m_identifier;
};

// Not editable (read-only): the text is the localised text. Editable: the placeholder is.
class ZQLocalizibleTextField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
public:
    explicit ZQLocalizibleTextField(QWidget *parent = nullptr);
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    bool isEditable() const { return !isReadOnly(); }
    void localize();

protected:
    bool event(QEvent *event) override;

private:
    QString m_identifier;
};

// Always masks; the localised text is the placeholder.
class ZQVLocalizibleSecureTextField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
public:
    explicit ZQVLocalizibleSecureTextField(QWidget *parent = nullptr);
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    void localize();

protected:
    bool event(QEvent *event) override;

private:
    QString m_identifier;
};
