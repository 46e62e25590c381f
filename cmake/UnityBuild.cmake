# Unity builds for the sanitizer trees (included by CMakeLists.txt after every target is defined).
#
# The targets of TOLVI_UNITY_TARGETS compile their sources eight to a translation unit: the files of a
# target share most of their headers (GoogleTest, Asio, the modules' own), which are then parsed and
# instantiated once per batch instead of once per file. A file-local name (in an anonymous namespace,
# or a constant or helper at namespace scope) must therefore be unique within its target; the sources
# of TOLVI_UNITY_SKIP define one that another source of their target defines as well, and compile on
# their own. A new source that clashes with another in its batch fails with "redefinition of": give
# its private name a name of its own, or list it below.
#
# g++ applies -Wsubobject-linkage (a type with internal linkage inside one defined in a header) to
# every source a batch includes, as if it were a header, and so reports coroutine frames and classes
# with file-local members in the sources: CMakeLists.txt turns it off in these trees.
set(TOLVI_UNITY_TARGETS
  PlatformFoundation PlatformFoundationTests PlatformConcurrency PlatformConcurrencyTests
  Domain DomainTests CaptureTests LocalizationTests IntelligenceTests
)
set(TOLVI_UNITY_SKIP
  Sources/Domain/Website.cpp
  Sources/LocalStore/Activity/ActivityPreview.cpp
  Sources/LocalStore/Database/SchemaMigrations.cpp
  Sources/LocalStore/Focus/FocusEndings.cpp
  Sources/LocalStore/Frames/EvidenceQueries.cpp
  Sources/LocalStore/Store/StoreActivity.cpp
  Sources/LocalStore/Store/StoreCapture.cpp
  Sources/LocalStore/Store/StoreParse.cpp
  Sources/LocalStore/Support/SemanticStorage.cpp
  Sources/Localization/Localized.cpp
  Sources/MacHost/Composition/CaptureBaselineAudit.cpp
  Sources/MacHost/FocusReview/AttemptFlow.cpp
  Sources/MacHost/FocusReview/AttemptTimeline.cpp
  Sources/MacHost/FocusReview/DiagnosisCard.cpp
  Sources/MacHost/FocusReview/ReviewPage.cpp
  Sources/MacHost/FocusReview/ReviewPageModel.cpp
  Sources/MacHost/PageKit/SiteIcons.cpp
  Sources/MacHost/Settings/SettingsGeneralPage.cpp
  Sources/MacHost/Settings/SettingsPanel.cpp
  Sources/MacHost/Settings/SettingsPrivacyPage.cpp
  Sources/MacHost/Settings/SettingsRowKit.cpp
  Sources/MacHost/Shell/PanelLog.cpp
  Sources/MacHost/Shell/PanelStyle.cpp
  Sources/MacHost/Shell/PopoverWindow.cpp
  Sources/MacHost/Shell/ResourceRun.cpp
  Sources/MacHost/Timeline/ActivityIndex.cpp
  Sources/MacHost/Timeline/ActivityIndexPage.cpp
  Sources/MacHost/Timeline/ActivityIndexPageModel.cpp
  Sources/Platform/Desktop/DisplaySleep.cpp
  Sources/Platform/Desktop/DistributedNotifications.cpp
  Sources/Platform/Desktop/SystemEvents.cpp
  Sources/Platform/Desktop/SystemSettings.cpp
  Sources/WidgetExtension/FocusWidgetView.cpp
  Sources/ruvuzavoreduvoz/Events/ElementContext.cpp
  Sources/ruvuzavoreduvoz/Events/UiEvent.cpp
  Sources/ruvuzavoreduvoz/Players/PlayerDetection.cpp
  Sources/ruvuzavoreduvoz/Privacy/PasswordManagers.cpp
  Sources/ruvuzavoreduvoz/Snapshot/AccessibilityTreeNode.cpp
  Sources/ruvuzavoreduvoz/Snapshot/LineSpan.cpp
  Sources/ruvuzavoreduvoz/Snapshot/NodeBounds.cpp
  Sources/ruvuzavoreduvoz/Snapshot/TreeSnapshot.cpp
  Sources/ruvuzavoreduvoz/Walk/ChromeMetadata.cpp
  Sources/ruvuzavoreduvoz/Walk/NodeReader.cpp
  Sources/semantic/Parsers/Apps/CindyParser.cpp
  Sources/semantic/Parsers/Apps/ClaudeCode.cpp
  Sources/semantic/Parsers/Apps/ClaudeParser.cpp
  Sources/semantic/Parsers/Apps/CodingProjects.cpp
  Sources/semantic/Parsers/Apps/ConversationTurns.cpp
  Sources/semantic/Parsers/Apps/FamilyParser.cpp
  Sources/semantic/Parsers/Apps/GhosttyParser.cpp
  Sources/semantic/Parsers/Apps/NativeMacParser.cpp
  Sources/semantic/Parsers/Apps/NativeMail.cpp
  Sources/semantic/Parsers/Apps/NativeMessages.cpp
  Sources/semantic/Parsers/Apps/NotesParser.cpp
  Sources/semantic/Parsers/Apps/PDFExpertParser.cpp
  Sources/semantic/Parsers/Apps/PosticoParser.cpp
  Sources/semantic/Parsers/Apps/SlackMessages.cpp
  Sources/semantic/Parsers/Apps/SlackParser.cpp
  Sources/semantic/Parsers/Apps/TyporaParser.cpp
  Sources/semantic/Parsers/Web/WebContentParser.cpp
  Sources/semantic/Parsers/Web/Zip0Parser.cpp
  Sources/semantic/Parsing/ProjectionError.cpp
  Sources/semantic/Tree/SemanticTreeBuilder.cpp
  Tests/Capture/Collector/CollectorSamplingTests.cpp
  Tests/Domain/ActivityReadingTests.cpp
  Tests/Domain/ActivityTests.cpp
  Tests/Domain/Focus/CognitionTests.cpp
  Tests/Domain/Focus/EvaluationTests.cpp
  Tests/Domain/Focus/FocusReadingTests.cpp
  Tests/Domain/TimeRangeTests.cpp
  Tests/FocusWidgets/StatisticsSnapshotStoreTests.cpp
  Tests/FocusWidgets/StatisticsSnapshotTests.cpp
  Tests/FocusWidgets/WidgetPublicationTests.cpp
  Tests/Intelligence/ModelErrorLogTests.cpp
  Tests/Intelligence/ModelWorkerTests.cpp
  Tests/Intelligence/WorkerRequestTests.cpp
  Tests/LocalStore/Activity/ActivityPreviewTests.cpp
  Tests/LocalStore/Activity/IntervalStorageTests.cpp
  Tests/LocalStore/Database/SchemaMigrationsTests.cpp
  Tests/LocalStore/Focus/CoverageProofTests.cpp
  Tests/LocalStore/Store/StoreParseTests.cpp
  Tests/LocalStore/Support/MemoTests.cpp
  Tests/MacHost/Composition/WidgetPublisherTests.cpp
  Tests/MacHost/FocusReview/ActivityLogViewsTests.cpp
  Tests/MacHost/FocusReview/ActivityStripTests.cpp
  Tests/MacHost/FocusReview/AttemptChartTests.cpp
  Tests/MacHost/FocusReview/AttemptFlowModelTests.cpp
  Tests/MacHost/FocusReview/AttemptFlowTests.cpp
  Tests/MacHost/FocusReview/AttemptRowModelTests.cpp
  Tests/MacHost/FocusReview/AttemptTimelineModelTests.cpp
  Tests/MacHost/FocusReview/DiagnosisPanelControllerTests.cpp
  Tests/MacHost/FocusReview/DiagnosisPanelModelTests.cpp
  Tests/MacHost/FocusReview/DiagnosisPanelTests.cpp
  Tests/MacHost/FocusReview/DiagnosisTests.cpp
  Tests/MacHost/FocusReview/FocusAnalysisFeedTests.cpp
  Tests/MacHost/FocusReview/ReviewPageModelTests.cpp
  Tests/MacHost/FocusReview/ReviewPageTests.cpp
  Tests/MacHost/FocusReview/SourceTableModelTests.cpp
  Tests/MacHost/FocusReview/SourceTableTests.cpp
  Tests/MacHost/FocusReview/StatusFooterTests.cpp
  Tests/MacHost/Settings/SettingsGeneralPageTests.cpp
  Tests/MacHost/Shell/MainPanelTests.cpp
  Tests/MacHost/Shell/MenuBarPresentationTests.cpp
  Tests/MacHost/Shell/PanelMascotTests.cpp
  Tests/MacHost/Timeline/ActivityIndexModelTests.cpp
  Tests/MacHost/Timeline/ActivityIndexPageModelTests.cpp
  Tests/MacHost/Timeline/ActivityIndexPageTests.cpp
  Tests/MacHost/Timeline/ActivityIndexRowModelTests.cpp
  Tests/MacHost/Timeline/ActivityIndexRowTests.cpp
  Tests/MacHost/Timeline/ActivityIndexTests.cpp
  Tests/MacHost/Timeline/LinkOpenerTests.cpp
  Tests/MacHost/Timeline/TodayActivityLoaderTests.cpp
  Tests/Platform/Concurrency/DeadlineTests.cpp
  Tests/Platform/Concurrency/SerialWorkerTests.cpp
  Tests/Platform/Concurrency/TaskLocalTests.cpp
  Tests/Platform/Concurrency/TaskTests.cpp
  Tests/Platform/Desktop/SystemEventsTests.cpp
  Tests/Platform/Foundation/JsonTests.cpp
  Tests/Platform/LocalModelServer/LocalServerLanguageModelTests.cpp
  Tests/Runtime/BrowserFirefoxDesktopTests.cpp
  Tests/Runtime/FaultsTests.cpp
  Tests/WidgetExtension/GlassWidgetViewTests.cpp
  Tests/WidgetExtension/Host/WidgetWindowTests.cpp
  Tests/WidgetExtension/ProviderTests.cpp
  Tests/WidgetExtension/WidgetDescriptorTests.cpp
  Tests/ruvuzavoreduvoz/Players/PlayerTests.cpp
  Tests/ruvuzavoreduvoz/Privacy/RecentTests.cpp
  Tests/ruvuzavoreduvoz/Recorder/UiRecorderSnapshotTests.cpp
  Tests/ruvuzavoreduvoz/Recorder/UiRecorderTests.cpp
  Tests/ruvuzavoreduvoz/Snapshot/TreeSnapshotTests.cpp
  Tests/ruvuzavoreduvoz/Walk/ChromeMetadataTests.cpp
  Tests/ruvuzavoreduvoz/Walk/NodeReaderDesktopTests.cpp
  Tests/semantic/Parsers/Apps/ChatGptParserTests.cpp
  Tests/semantic/Parsers/Apps/CindyParserTests.cpp
  Tests/semantic/Parsers/Apps/ClaudeCodeTests.cpp
  Tests/semantic/Parsers/Apps/ClaudeParserTests.cpp
  Tests/semantic/Parsers/Apps/ConversationTurnsTests.cpp
  Tests/semantic/Parsers/Apps/EditorParserTests.cpp
  Tests/semantic/Parsers/Apps/FamilyCodexTests.cpp
  Tests/semantic/Parsers/Apps/FamilyParserTests.cpp
  Tests/semantic/Parsers/Apps/GhosttyParserTests.cpp
  Tests/semantic/Parsers/Apps/NativeMacParserTests.cpp
  Tests/semantic/Parsers/Apps/NativeMailTests.cpp
  Tests/semantic/Parsers/Apps/NativeMessagesTests.cpp
  Tests/semantic/Parsers/Apps/NotesParserTests.cpp
  Tests/semantic/Parsers/Apps/PDFExpertParserTests.cpp
  Tests/semantic/Parsers/Apps/PosticoParserTests.cpp
  Tests/semantic/Parsers/Apps/SlackParserTests.cpp
  Tests/semantic/Parsers/Apps/TyporaParserTests.cpp
  Tests/semantic/Parsers/Web/AmazonParserTests.cpp
  Tests/semantic/Parsers/Web/BilibiliSearchParserTests.cpp
  Tests/semantic/Parsers/Web/ChromeParserTests.cpp
  Tests/semantic/Parsers/Web/NotionPageParserTests.cpp
  Tests/semantic/Parsers/Web/SitePageParserTests.cpp
  Tests/semantic/Parsers/Web/WebContentParserTests.cpp
  Tests/semantic/Parsers/Web/Zip0ParserTests.cpp
  Tests/semantic/Parsing/ValidatedProjectionTests.cpp
  Tests/semantic/Registry/BuiltinParserRegistryTests.cpp
  Tests/semantic/Registry/ParserRegistryTests.cpp
  Tests/semantic/Tree/SemanticTreeTests.cpp
)

set_source_files_properties(${TOLVI_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
foreach(target ${TOLVI_UNITY_TARGETS})
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endforeach()
