#include "gui/windows/UpdateQuestion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QWidget>

#include "core/base/BackgroundThreads.h"
#include "core/base/Mailbox.h"
#include "core/base/MessageLanguage.h"
#include "core/update/UpdateCheck.h"
#include "gui/kit/UiSeams.h"

namespace orvex {

void RunUpdateCheck(QWidget* parent, const Endpoints& endpoints) {
    // The fetch may take up to the fetch time limit; it runs beside the window so the
    // user can work while the update server answers (or never does).
    const QPointer<QWidget> owner(parent);
    const bool hasOwner = parent != nullptr;
    RunInBackground([owner, hasOwner, endpoints] {
        const UpdateOffer offer = FetchUpdateOffer(endpoints);
        // A check that got no version shows nothing in the window; the log says why.
        if (offer.state == UpdateState::Failed)
            qInfo("%s", qUtf8Printable(Message("orvex: update check: %1").arg(offer.reason)));
        if (!offer.offer) return;
        // The application object outlives every window, so the call is posted to it and
        // the owner is looked at only on the window thread, where a closed window shows
        // as a null pointer instead of a dangling one.
        PostTo(QCoreApplication::instance(), [owner, hasOwner, endpoints, version = offer.version] {
            if (hasOwner && !owner) return;
            // The version comes from a server; the message box shows it as plain text.
            UiSeams().askOkCancel(owner.data(), UpdateQuestionCaption(),
                                  UpdateQuestionText(version), MessageIcon::Question,
                                  [endpoints](bool ok) {
                                      if (ok) UiSeams().openUrl(DownloadPageUrl(endpoints));
                                  });
        });
    });
}

}  // namespace orvex
