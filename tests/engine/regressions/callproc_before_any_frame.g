proc f; endp;;
