/*
 * Takes two separate top-level widgets out of one generated form and wires their buttons and
 * texts. The constructor runs loadView, which also subscribes to the reachability notification. A
 * click on Next posts that same notification from the main queue, so a retry and a real network
 * change both arrive at didChangeNetworkState. Add Speaker goes straight to the delegate.
 */
#include "ui/shell/ZQNoSpeakerViewController.h"

#include "ui_ZQNoSpeakerViewController.h"

#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/Resources.h"
#include "ui/platform/Images.h"
#include "ui/widgets/ViewCategories.h"
#include "ui/widgets/ZQLoaderView.h"

namespace {

void styleHint(QLabel *label)
{
    qm::ui::setTextColor(label, Qt::white);
    QFont font = label->font();
    font.setPointSizeF(15);
    label->setFont(font);
}

void showPicture(QLabel *view, const QString &name)
{
    // The picture is requested at the label's minimum size, so the form must be set up before this
    // is called. A null image leaves the label as it was.
    const QImage image = qm::ui::imageNamed(name, view->minimumSize());
    if (!image.isNull())
        view->setPixmap(QPixmap::fromImage(image));
}

} // namespace

ZQNoSpeakerViewController::ZQNoSpeakerViewController(QObject *parent)
    : QObject(parent), m_ui(std::make_unique<Ui::ZQNoSpeakerViewController>())
{
    auto *view = new ZQCustomColorView;
    m_ui->setupUi(view);
    m_view = view;
    // The no-speakers face is a view of its own: the main window shows one face at a time.
    m_noSpeaker = m_ui->noSpeaker;
    // Once detached, this face is no longer deleted along with m_view, which is why the destructor
    // deletes both.
    m_noSpeaker->setParent(nullptr);
    loadView();
}

ZQNoSpeakerViewController::~ZQNoSpeakerViewController()
{
    // The observer captures this and touches the form's widgets, so the subscription ends before
    // they are deleted.
    m_networkToken.reset();
    // Both are QPointers: a face already deleted elsewhere reads as null here, and deleting null
    // does nothing.
    delete m_noSpeaker.data();
    delete m_view.data();
}

QLabel *ZQNoSpeakerViewController::noSpeakerStringTextField() const { return m_ui->noSpeakerStringTextField; }
QLabel *ZQNoSpeakerViewController::notConnectedStringTextField() const { return m_ui->notConnectedStringTextField; }
QPushButton *ZQNoSpeakerViewController::nextButton() const { return m_ui->nextButton; }
QPushButton *ZQNoSpeakerViewController::addSpeakerButton() const { return m_ui->addSpeakerButton; }

void ZQNoSpeakerViewController::loadView()
{
    m_ui->noSpeakerStringTextField->setText(qm::localized("HTS_SID_ADD_SPEAKER_QUILLMESH"));
    m_ui->nextButton->setTitle(qm::localized("COM_SID_NEXT"));
    m_ui->addSpeakerButton->setTitle(qm::localized("HTS_ADD_SPEAKER"));
    m_ui->notConnectedStringTextField->setText(
        QStringLiteral("   %1").arg(qm::localized("HTS_SID_GO_COM_WIRELESS_WIFI_NETWORK_CONNECTED")));
    // Next stays disabled until a reachability notification arrives while some network is
    // reachable.
    m_ui->nextButton->setEnabled(false);
    styleHint(m_ui->noSpeakerStringTextField);
    styleHint(m_ui->notConnectedStringTextField);
    showPicture(m_ui->notConnectedImageView, QStringLiteral("no_network"));
    showPicture(m_ui->noSpeakerImageView, QStringLiteral("no_speaker"));
    connect(m_ui->nextButton, &QPushButton::clicked, this, &ZQNoSpeakerViewController::refreshAction);
    connect(m_ui->addSpeakerButton, &QPushButton::clicked, this, &ZQNoSpeakerViewController::addSpeaker);
    m_networkToken = qm::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(qm::kNetworkReachabilityChangedNotification), nullptr, &qm::mainQueue(),
        [this](const qm::Notification &) { didChangeNetworkState(); });
}

void ZQNoSpeakerViewController::refreshAction()
{
    // The queued block captures a guarded pointer to the view and not the controller, so it does
    // nothing if the view is gone by the time it runs.
    QPointer<QWidget> view = m_view;
    qm::mainQueue().async([view] {
        if (!view)
            return;
        ZQLoaderView::showLoaderOnView(view);
        if (qm::Reachability::anyNetworkIsReachable())
            qm::NotificationCenter::defaultCenter().post(QString::fromLatin1(qm::kNetworkReachabilityChangedNotification));
    });
}

void ZQNoSpeakerViewController::addSpeaker()
{
    // Without a delegate the click is ignored.
    if (m_delegate)
        m_delegate->runAddSpeakerWizard();
}

void ZQNoSpeakerViewController::didChangeNetworkState()
{
    if (qm::Reachability::anyNetworkIsReachable())
        m_ui->nextButton->setEnabled(true);
}
