#pragma once
// The general page's and the share view's texts: unlike the other settings texts, each carries an
// English default in code, shown when the string table lacks the key.
#include <array>

#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

// The general page's help card's title; not one of the table's keys.
inline constexpr SettingsText kFeedbackHelpTitle{"feedback.helpTitle", "Help"};

inline constexpr SettingsText kSettingsLaunchAtLoginTitle{"settings.launchAtLogin.title", "Open at Login"};
inline constexpr SettingsText kSettingsLaunchAtLoginDetail{"settings.launchAtLogin.detail", "Start Corvane Talvo automatically when you log in to your computer."};
inline constexpr SettingsText kSettingsLaunchAtLoginApprovalRequired{"settings.launchAtLogin.approvalRequired", "Approval is required in the desktop's settings."};
inline constexpr SettingsText kSettingsLaunchAtLoginOpenSettings{"settings.launchAtLogin.openSettings", "Open Login Items"};
inline constexpr SettingsText kSettingsLaunchAtLoginUnavailable{"settings.launchAtLogin.unavailable", "The login item is unavailable in this copy of Corvane Talvo."};
inline constexpr SettingsText kSettingsLaunchAtLoginUpdateFailed{"settings.launchAtLogin.updateFailed", "The login item could not be updated."};
inline constexpr SettingsText kSettingsAppearanceMode{"settings.appearance.mode", "Appearance"};
inline constexpr SettingsText kSettingsAppearanceSystem{"settings.appearance.system", "Follow System"};
inline constexpr SettingsText kSettingsAppearanceLight{"settings.appearance.light", "Light"};
inline constexpr SettingsText kSettingsAppearanceDark{"settings.appearance.dark", "Dark"};
inline constexpr SettingsText kSettingsAppearanceTitle{"settings.appearance.title", "Appearance"};
inline constexpr SettingsText kSettingsAppearanceAccessibilityNote{"settings.appearance.accessibilityNote", "Motion and transparency continue to follow your desktop's accessibility settings."};
inline constexpr SettingsText kSettingsLanguagePicker{"settings.language.picker", "Application language"};
inline constexpr SettingsText kSettingsLanguageFollowSystem{"settings.language.followSystem", "Follow System"};
inline constexpr SettingsText kSettingsLanguageTitle{"settings.language.title", "Language"};
inline constexpr SettingsText kSettingsShortcutPicker{"settings.shortcut.picker", "Open Corvane Talvo"};
inline constexpr SettingsText kSettingsShortcutTitle{"settings.shortcut.title", "Keyboard Shortcut"};
inline constexpr SettingsText kSettingsShortcutUnavailable{"settings.shortcut.unavailable", "The global shortcut could not be started."};
inline constexpr SettingsText kSettingsPermissionsAccessibilityTitle{"settings.permissions.accessibility.title", "Accessibility"};
inline constexpr SettingsText kSettingsPermissionsAccessibilityDetail{"settings.permissions.accessibility.detail", "Required to attach Corvane Talvo to eligible windows."};
inline constexpr SettingsText kSettingsPermissionsScreenCaptureTitle{"settings.permissions.screenCapture.title", "Screen & System Audio Recording"};
inline constexpr SettingsText kSettingsPermissionsScreenCaptureDetail{"settings.permissions.screenCapture.detail", "Allows visual context when an image-capable tool is used."};
inline constexpr SettingsText kSettingsPermissionsTitle{"settings.permissions.title", "Permissions"};
inline constexpr SettingsText kSettingsPermissionsOptionalNote{"settings.permissions.optionalNote", "Screen Capture is optional and never blocks ordinary conversation."};
inline constexpr SettingsText kPermissionAllowed{"permission.allowed", "Allowed"};
inline constexpr SettingsText kPermissionAllow{"permission.allow", "Allow"};
inline constexpr SettingsText kSettingsShareAppMessage{"settings.shareApp.message", "Give every app an AI teammate that understands and takes action.\nCorvane Talvo works beside your desktop app windows, reading, thinking, and creating with you to turn ideas into results.\n\nTry Corvane Talvo now"};
inline constexpr SettingsText kSettingsShareAppTitle{"settings.shareApp.title", "Share Corvane Talvo"};
inline constexpr SettingsText kSettingsShareAppCopy{"settings.shareApp.copy", "Copy"};
inline constexpr SettingsText kSettingsShareAppShare{"settings.shareApp.share", "Share"};
inline constexpr SettingsText kSettingsShareAppCopyFailed{"settings.shareApp.copyFailed", "Couldn’t copy the share text. Try again."};
inline constexpr SettingsText kSettingsAboutWayfernVersion{"settings.about.wayfernVersion", "Corvane Talvo"};
inline constexpr SettingsText kSettingsAboutVersionUnavailable{"settings.about.versionUnavailable"};
// Why the report button is disabled, and the share button: this copy sends no reports, the desktop has no mail application.
inline constexpr SettingsText kFeedbackReportUnavailable{"feedback.reportUnavailable", "Bug reports cannot be sent from this copy of Corvane Talvo."};
inline constexpr SettingsText kSettingsShareAppUnavailable{"settings.shareApp.unavailable", "No application on this desktop can share a text: set a default mail application."};

inline constexpr std::array<SettingsText, 35> kSettingsGeneralTexts{
    kSettingsLaunchAtLoginTitle, kSettingsLaunchAtLoginDetail, kSettingsLaunchAtLoginApprovalRequired, kSettingsLaunchAtLoginOpenSettings,
    kSettingsLaunchAtLoginUnavailable, kSettingsLaunchAtLoginUpdateFailed, kSettingsAppearanceMode, kSettingsAppearanceSystem,
    kSettingsAppearanceLight, kSettingsAppearanceDark, kSettingsAppearanceTitle, kSettingsAppearanceAccessibilityNote,
    kSettingsLanguagePicker, kSettingsLanguageFollowSystem, kSettingsLanguageTitle, kSettingsShortcutPicker,
    kSettingsShortcutTitle, kSettingsShortcutUnavailable, kSettingsPermissionsAccessibilityTitle, kSettingsPermissionsAccessibilityDetail,
    kSettingsPermissionsScreenCaptureTitle, kSettingsPermissionsScreenCaptureDetail, kSettingsPermissionsTitle, kSettingsPermissionsOptionalNote,
    kPermissionAllowed, kPermissionAllow, kSettingsShareAppMessage, kSettingsShareAppTitle,
    kSettingsShareAppCopy, kSettingsShareAppShare, kSettingsShareAppCopyFailed, kSettingsAboutWayfernVersion,
    kSettingsAboutVersionUnavailable, kFeedbackReportUnavailable, kSettingsShareAppUnavailable,
};

}  // namespace wayfern
