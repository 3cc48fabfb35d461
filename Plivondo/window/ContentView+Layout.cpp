/*
 * Builds the window's widget tree and keeps the clip panel's height in step with the window.
 * buildLayout stacks ten sections in one zero-spacing column: header, rule, padded drop panel,
 * list switch row, splitter, tag panel, rule, output panel, rule, rename bar. buildClipArea fills
 * the drop panel's own layout with the toolbar, loading view, a three-page browser, footer, empty
 * hint and a filler. updatePanelHeight, run on every resize, turns the preview height and any
 * splitter drag into a fixed height for the drop panel section. That height is capped by the room
 * the other sections still need. The last two helpers group the store's clips by displayed folder
 * for the Auto-Mode grid.
 */
#include "ContentView.h"

#include "ClipGridView.h"
#include "ClipStore.h"
#include "ClipToolbar.h"
#include "DropPanel.h"
#include "EmptyDropHintView.h"
#include "FilledStrip.h"
#include "FooterBar.h"
#include "Fonts.h"
#include "LoadingStateView.h"
#include "OutputPanel.h"
#include "Palette.h"
#include "RenameBar.h"
#include "SplitterHandle.h"
#include "TagPanel.h"
#include "VisualEffectBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A plain box holding one view, at a fixed height when one is given.
QWidget *boxAround(QWidget *child, const QString &name, int fixedHeight, QWidget *parent, Qt::Alignment alignment = {})
{
    // The box takes ownership of the child by reparenting, so a view created without a parent (the
    // loading view, footer, hint) is freed with the box; a fixedHeight of 0 or less leaves the
    // box's height to its layout.
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    if (fixedHeight > 0)
        box->setFixedHeight(fixedHeight);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    child->setParent(box);
    layout->addWidget(child, 0, alignment);
    return box;
}

FilledStrip *strip(const QString &name, std::optional<QColor> fill, QWidget *parent)
{
    auto *section = new FilledStrip(fill, parent);
    section->setObjectName(name);
    section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return section;
}

FilledStrip *rule(QWidget *parent)
{
    // A one-pixel line of amber at 35% opacity; its Fixed vertical policy from strip keeps it at
    // exactly 1 in the column.
    auto *line = strip(QStringLiteral("rule"), Palette::withOpacity(Palette::amber(), 0.35), parent);
    line->setFixedHeight(1);
    return line;
}

QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    Palette::setTextColor(label, colour);
    return label;
}

// The least height a section can be given, as its layout would grant it.
int sectionMinimum(const QWidget *section)
{
    // A hidden widget takes no space in a QVBoxLayout, so it asks for none here.
    if (section->isHidden())
        return 0;
    // An explicit minimum, such as the splitter's fixed 8, is the floor the layout honours first.
    if (section->minimumHeight() > 0)
        return section->minimumHeight();
    // Only a policy with the shrink flag lets the layout go below sizeHint: strip sections are
    // Fixed, so their sizeHint counts, while the Expanding output section counts only its
    // minimumSizeHint.
    const bool shrinks = section->sizePolicy().verticalPolicy() & QSizePolicy::ShrinkFlag;
    return shrinks ? section->minimumSizeHint().height() : section->sizeHint().height();
}

} // namespace

// The drop panel section is left out of m_otherSections because it is the section being sized
// against all the others.
void ContentView::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *background = new VisualEffectBackground(VisualEffectBackground::Material::popover,
                                                  VisualEffectBackground::BlendingMode::behindWindow, this);
    background->setObjectName(QStringLiteral("visualEffectBackground"));
    outer->addWidget(background);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);

    m_mainColumn = new QWidget(background);
    m_mainColumn->setObjectName(QStringLiteral("mainColumn"));
    backgroundLayout->addWidget(m_mainColumn);
    auto *column = new QVBoxLayout(m_mainColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. Header.
    auto *header = strip(QStringLiteral("headerBar"), Palette::grey(0.07), m_mainColumn);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    headerRow->addWidget(label(QStringLiteral("Plivondo"), Fonts::system(17, QFont::Medium, 4), Palette::grey(0.35), header));
    headerRow->addStretch(1);
    headerRow->addWidget(label(QStringLiteral("v1.1"), Fonts::system(15, QFont::Normal, 2), Palette::accentBlue(), header));
    m_headerBar = header;
    column->addWidget(header);

    // 2. Rule.
    auto *ruleUnderHeader = rule(m_mainColumn);
    column->addWidget(ruleUnderHeader);

    // 3. The clip panel inside its outer padding; its height is set by updatePanelHeight.
    m_dropPanelSection = new QWidget(m_mainColumn);
    m_dropPanelSection->setObjectName(QStringLiteral("dropPanelSection"));
    auto *panelPadding = new QVBoxLayout(m_dropPanelSection);
    panelPadding->setContentsMargins(12, 12, 12, 12);
    m_dropPanel = new DropPanel(m_dropPanelSection);
    m_dropPanel->setObjectName(QStringLiteral("dropPanel"));
    panelPadding->addWidget(m_dropPanel);
    buildClipArea();
    column->addWidget(m_dropPanelSection);

    // 4. List-view switch row.
    auto *switchRow = strip(QStringLiteral("listViewToggleRow"), std::nullopt, m_mainColumn);
    auto *switchLayout = new QHBoxLayout(switchRow);
    switchLayout->setContentsMargins(16, 4, 16, 4);
    m_listViewToggle = makeListViewToggle(switchRow);
    switchLayout->addWidget(m_listViewToggle);
    column->addWidget(switchRow);

    // 5. Splitter.
    m_splitterHandle = makeSplitterHandle(m_mainColumn);
    // The fixed height makes sectionMinimum report exactly 8 for the splitter.
    m_splitterHandle->setFixedHeight(8);
    column->addWidget(m_splitterHandle);

    // 6. Tag panel.
    auto *tagSection = strip(QStringLiteral("tagPanelSection"), std::nullopt, m_mainColumn);
    auto *tagLayout = new QVBoxLayout(tagSection);
    tagLayout->setContentsMargins(12, 12, 12, 12);
    tagLayout->setSpacing(8);
    m_tagPanel = new TagPanel(tagSection);
    tagLayout->addWidget(m_tagPanel);
    column->addWidget(tagSection);

    // 7. Rule.
    auto *ruleAboveOutput = rule(m_mainColumn);
    column->addWidget(ruleAboveOutput);

    // 8. Output panel: takes whatever height is left, content at the top left.
    auto *outputSection = new QWidget(m_mainColumn);
    outputSection->setObjectName(QStringLiteral("outputPanelSection"));
    // Expanding here and stretch 1 below make this the only section that takes leftover height,
    // since the drop panel section is given a fixed height.
    outputSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *outputLayout = new QVBoxLayout(outputSection);
    outputLayout->setContentsMargins(12, 12, 12, 12);
    outputLayout->setSpacing(8);
    m_outputPanel = new OutputPanel(outputSection);
    outputLayout->addWidget(m_outputPanel, 1);
    column->addWidget(outputSection, 1);

    // 9. Rule.
    auto *ruleAboveRenameBar = rule(m_mainColumn);
    column->addWidget(ruleAboveRenameBar);

    // 10. Rename bar.
    auto *renameSection = strip(QStringLiteral("renameBarSection"), Palette::grey(0.05), m_mainColumn);
    auto *renameLayout = new QHBoxLayout(renameSection);
    renameLayout->setContentsMargins(12, 10, 12, 10);
    renameLayout->setSpacing(12);
    m_renameBar = new RenameBar(renameSection);
    renameLayout->addWidget(m_renameBar);
    column->addWidget(renameSection);

    // Every column section except the drop panel must be listed here: one left out is not reserved
    // in otherSectionsMinimumHeight, and a tall panel can squeeze it.
    m_otherSections = {header, ruleUnderHeader, switchRow, m_splitterHandle, tagSection,
                       ruleAboveOutput, outputSection, ruleAboveRenameBar, renameSection};
}

void ContentView::buildClipArea()
{
    // Widgets land in the panel's content layout from top to bottom in the order they are added
    // below.
    QVBoxLayout *area = m_dropPanel->contentLayout();

    // The toolbar keeps its own width at the leading edge; it is there in every state.
    auto *toolbarRow = new QHBoxLayout;
    m_clipToolbar = new ClipToolbar(m_dropPanel);
    toolbarRow->addWidget(m_clipToolbar);
    toolbarRow->addStretch(1);
    area->addLayout(toolbarRow);

    m_loadingState = new LoadingStateView;
    m_loadingState->setObjectName(QStringLiteral("loadingState"));
    // The loading view is held at 80 pixels, centred vertically, whatever the panel's height.
    m_loadingContainer = boxAround(m_loadingState, QStringLiteral("loadingContainer"), 80, m_dropPanel, Qt::AlignVCenter);
    area->addWidget(m_loadingContainer);

    // Page order is grid 0, list 1, Auto-Mode 2; the browser takes stretch 1 so it fills the panel
    // when shown.
    m_browser = new QStackedWidget(m_dropPanel);
    m_browser->setObjectName(QStringLiteral("browser"));
    m_gridModeView = new ClipGridView(m_browser);
    m_listModeView = makeListModeView(m_browser);
    m_autoModeGrid = makeAutoModeGrid(m_browser);
    m_browser->addWidget(m_gridModeView);
    m_browser->addWidget(m_listModeView);
    m_browser->addWidget(m_autoModeGrid);
    area->addWidget(m_browser, 1);

    m_footerBar = new FooterBar;
    // Height 0 lets the footer row size itself to the footer bar.
    m_footerRow = boxAround(m_footerBar, QStringLiteral("footerRow"), 0, m_dropPanel);
    area->addWidget(m_footerRow);

    m_emptyDropHint = new EmptyDropHintView;
    m_emptyDropHint->setObjectName(QStringLiteral("emptyDropHint"));
    m_emptyHintContainer = boxAround(m_emptyDropHint, QStringLiteral("emptyHintContainer"), 120, m_dropPanel);
    area->addWidget(m_emptyHintContainer);

    // Holds the loading view and the hint at the top of the panel; the browser fills it instead.
    m_clipAreaFiller = new QWidget(m_dropPanel);
    m_clipAreaFiller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    area->addWidget(m_clipAreaFiller, 1);
}

qreal ContentView::dropPanelFrameHeight(qreal previewHeight, qreal dragOffset)
{
    // The drag offset is added before clamping, so a drag past either bound stops at it: a preview
    // of 500 dragged by -80 gives 420 whenever 420 lies between the two bounds.
    return std::max(minimumPanelHeight, std::min(maximumPanelHeight, previewHeight + dragOffset));
}

int ContentView::dropPanelLayoutHeight(qreal frameHeight, int windowHeight, int otherSectionsMinimum)
{
    // Window 900 with 600 needed by the other sections leaves a room of 300, so a frame of 450 is
    // cut to 300.
    const qreal room = windowHeight - otherSectionsMinimum;
    // The minimum is applied last and wins over the room, so on a short window the panel keeps
    // minimumPanelHeight even when the column then overflows.
    return int(std::lround(std::max(minimumPanelHeight, std::min(frameHeight, room))));
}

int ContentView::otherSectionsMinimumHeight() const
{
    int total = 0;
    for (const QWidget *section : m_otherSections)
        total += sectionMinimum(section);
    return total;
}

void ContentView::updatePanelHeight()
{
    const int height = dropPanelLayoutHeight(dropPanelFrameHeight(m_previewHeight, m_dragOffset), this->height(),
                                             otherSectionsMinimumHeight());
    // setFixedHeight is skipped when both bounds already match, so a resize that leaves the height
    // unchanged does not re-lay out the column.
    if (m_dropPanelSection->minimumHeight() != height || m_dropPanelSection->maximumHeight() != height)
        m_dropPanelSection->setFixedHeight(height);
    // The splitter is shown the committed preview height, not the height including the live drag
    // offset.
    m_splitter->setValue(m_previewHeight);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first; the room for the panel is then taken from the new
    // this->height().
    QWidget::resizeEvent(event);
    updatePanelHeight();
}

QStringList ContentView::autoModeFolders() const
{
    // Folders come out in the order of their first clip, each once: clips in A, B, A give [A, B].
    QStringList folders;
    QSet<QString> seen;
    for (const ClipFile &clip : m_store->clips()) {
        if (!seen.contains(clip.displayFolder)) {
            seen.insert(clip.displayFolder);
            folders.append(clip.displayFolder);
        }
    }
    return folders;
}

QList<int> ContentView::autoModeClipCounts(const QStringList &folders) const
{
    // One pass counts every folder; value() gives 0 for a listed folder with no clips, so clips in
    // A, B, A and folders [A, B] give [2, 1], aligned index for index.
    QHash<QString, int> counts;
    for (const ClipFile &clip : m_store->clips())
        ++counts[clip.displayFolder];
    QList<int> result;
    result.reserve(folders.size());
    for (const QString &folder : folders)
        result.append(counts.value(folder));
    return result;
}
