/* strsep(), which simavr's text parsing uses, is not in the Windows C
   library: the BSD function, as its manual describes it. */
#include <string.h>

char *strsep(char **text, const char *delimiters)
{
	char *start = *text;
	if (start == NULL)
		return NULL;
	char *end = start + strcspn(start, delimiters);
	if (*end) {
		*end = '\0';
		*text = end + 1;
	} else {
		*text = NULL;
	}
	return start;
}
