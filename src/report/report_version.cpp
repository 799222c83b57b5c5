// The report engine lives here: template model, rendering and preview.
namespace report {
int FormatRevision()
{
    return 1;
}
} // namespace report
