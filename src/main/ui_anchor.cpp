// Keeps the window library non-empty while the program has no windows of its own yet.
namespace taliron::ui {
int uiLibraryAnchor()
{
    return 0;
}
} // namespace taliron::ui
